// The order of the teacher's tiles, held still while the teacher is at
// them: an order that changed is put in place only while the pointer is
// not over the tiles and no tile has the focus, and, sorted by need, at most
// every ten seconds by the server's clock. Tiles new to the box go at its
// end meanwhile, so that none moves under the pointer. teacher.js says
// what the order is; the button beside the sorting puts it in place at once.
'use strict';
window.SolnikaOrder = (() => {
  const SETTLE_MS = 10000;

  // `box`: the tiles' element; `now()`: the server's clock in ms.
  function create(box, now) {
    let pointerIn = false;
    let sortedAt = -Infinity;
    let pending = false;
    const changed = [];  // called when whether an order waits changes
    box.addEventListener('pointerenter', () => { pointerIn = true; });
    box.addEventListener('pointerleave', () => { pointerIn = false; });

    function held() {
      return pointerIn || box.contains(document.activeElement);
    }
    function setPending(p) {
      if (p === pending) return;
      pending = p;
      for (const f of changed) f(p);
    }
    function same(elements) {
      const children = box.children;
      return elements.length === children.length && elements.every((e, i) => children[i] === e);
    }
    // Puts `elements` in place, if now is a time for it (or `now` is given
    // as true): the focus stays on the tile that had it. `settles`: the
    // order is one that moves only every ten seconds.
    function place(elements, settles, force) {
      if (same(elements)) {
        setPending(false);
        return;
      }
      const wait = !force && (held() || (settles && now() - sortedAt < SETTLE_MS));
      if (wait) {
        // Only what is new is added, at the end; what is gone has gone already.
        for (const e of elements) if (e.parentNode !== box) box.appendChild(e);
        setPending(!same(elements));
        return;
      }
      const focused = document.activeElement;
      for (const e of elements) box.appendChild(e);
      if (focused && box.contains(focused) && focused !== document.activeElement) focused.focus({ preventScroll: true });
      if (settles) sortedAt = now();
      setPending(false);
    }
    return {
      place,
      held,
      pending: () => pending,
      onPending: (f) => changed.push(f),
    };
  }
  return { create };
})();
