#!/bin/sh
# tools/link_order.sh SOLNIKA [OUT]: writes the link order of the program's
# start-up (default cmake/link_order.txt): every function and datum of
# SOLNIKA that its start-up to the first screen and its end touch, in the
# order they are first touched, one symbol a line. The link puts them first
# and side by side, so the first screen maps a few pages of the program, not
# every page that some function it calls happens to share with the server's.
#
# SOLNIKA runs under valgrind's lackey on an 80x25 pseudo-terminal (script)
# and ends with Alt+X. Symbols that no longer exist are passed over by the
# link, so an old list only loses some of its effect; run this again after
# changes to what the start-up calls (build-release/solnika of make bench).
set -e
binary=$1
out=${2:-cmake/link_order.txt}
[ -x "$binary" ] || { echo "usage: tools/link_order.sh SOLNIKA [OUT]" >&2; exit 2; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
(sleep 8; printf '\033x') | TERM=xterm-256color LANG=C.UTF-8 \
  script -qfc "stty rows 25 cols 80; valgrind --tool=lackey --trace-mem=yes --log-file=$trace $binary" \
  /dev/null >/dev/null 2>&1
# Valgrind loads a position-independent program at 0x108000; its entry
# point must be among the instructions run, or the addresses mean nothing.
nm -S --defined-only "$binary" | perl -e '
  my ($trace, $base, $entry) = @ARGV;
  my (@start, @end, @name);
  while (<STDIN>) {
    my ($a, $s, $t, $n) = split;
    next unless defined $n && $t =~ /^[tTwWrRdDbBuV]$/;
    push @start, hex($a); push @end, hex($a) + (hex($s) || 1); push @name, $n;
  }
  my @idx = sort { $start[$a] <=> $start[$b] } 0 .. $#start;
  @start = @start[@idx]; @end = @end[@idx]; @name = @name[@idx];
  open(my $t, "<", $trace) or die "no trace\n";
  my (%seen, @order, $entered);
  while (<$t>) {
    next unless /^ ?[ILSM]\s+([0-9a-f]+),/;
    my $a = hex($1) - hex($base);
    next if $a < 0 || $a >= $end[-1];
    $entered = 1 if $a == hex($entry);
    my ($lo, $hi) = (0, $#start);
    while ($lo < $hi) { my $mid = int(($lo + $hi + 1) / 2); if ($start[$mid] <= $a) { $lo = $mid } else { $hi = $mid - 1 } }
    next unless $start[$lo] <= $a && $a < $end[$lo];
    push @order, $name[$lo] unless $seen{$name[$lo]}++;
  }
  die "the trace does not show the program starting at its entry point\n" unless $entered;
  print "$_\n" for @order;
' "$trace" 0x108000 "$(readelf -h "$binary" | awk '/Entry point/ {print $4}')" >"$out"
echo "$(wc -l <"$out") symbols in $out"
