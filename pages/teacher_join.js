// How pupils join the class, on the teacher's page: the address of the
// class's pupils' page at the server's own machine and its QR code (the
// class message, server/PROTOCOL.md), small beside the map and, for a
// projector, over the whole page; and the class's name beside its code,
// which the teacher sets here and the server keeps (the title message).
'use strict';
window.SolnikaJoin = (() => {
  const TEXTS = /*{{texts}}*/ {};
  const SVG = 'http://www.w3.org/2000/svg';
  const QUIET = 4;  // modules of light margin around the code
  const $ = (id) => document.getElementById(id);

  // The modules as one path of squares, over a light ground.
  function drawQr(svg, rows) {
    svg.replaceChildren();
    if (!rows.length) return;
    const side = rows.length + 2 * QUIET;
    svg.setAttribute('viewBox', '0 0 ' + side + ' ' + side);
    svg.setAttribute('shape-rendering', 'crispEdges');
    const ground = document.createElementNS(SVG, 'rect');
    ground.setAttribute('width', side);
    ground.setAttribute('height', side);
    ground.setAttribute('class', 'light');
    svg.appendChild(ground);
    let d = '';
    rows.forEach((row, y) => {
      for (let x = 0; x < row.length; x++) if (row[x] === '1') d += 'M' + (x + QUIET) + ' ' + (y + QUIET) + 'h1v1h-1z';
    });
    const dark = document.createElementNS(SVG, 'path');
    dark.setAttribute('d', d);
    dark.setAttribute('class', 'dark');
    svg.appendChild(dark);
  }

  function create(options) {
    const send = options.send;
    const big = $('join-big');
    const titleText = $('title-text');
    const titleResult = $('title-result');
    let heading = '';

    function show(message) {
      const addresses = Array.isArray(message.addresses) ? message.addresses.filter((a) => typeof a === 'string') : [];
      const rows = Array.isArray(message.qr) ? message.qr.filter((r) => typeof r === 'string') : [];
      const first = addresses[0] || '';
      $('join-address').textContent = first;
      $('join-big-address').textContent = first;
      $('join-other').textContent = addresses.length > 1 ? TEXTS.teacherJoinOther + addresses.slice(1).join(' ') : '';
      drawQr($('join-qr'), rows);
      drawQr($('join-big-qr'), rows);
      $('join-no-qr').hidden = rows.length > 0 || !first;
    }
    function setTitle(title) {
      if (document.activeElement !== titleText) titleText.value = title;
      options.onTitle(title);
    }

    function openBig() {
      $('join-big-title').textContent = heading;
      big.hidden = false;
      options.view.inert = true;
      $('join-big-close').focus();
    }
    function closeBig() {
      if (big.hidden) return;
      big.hidden = true;
      options.view.inert = false;
      $('join-large').focus();
    }
    $('join-large').addEventListener('click', openBig);
    $('join-big-close').addEventListener('click', closeBig);
    big.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        closeBig();
      } else if (e.key === 'Tab') {
        e.preventDefault();
        $('join-big-close').focus();
      }
    });
    $('title-form').addEventListener('submit', (e) => {
      e.preventDefault();
      titleResult.textContent = '';
      send({ type: 'title', title: titleText.value.trim() });
    });

    return {
      // True when the message was one of these.
      receive(message) {
        switch (message.type) {
          case 'class':
            show(message);
            setTitle(typeof message.title === 'string' ? message.title : '');
            return true;
          case 'title':
            if (message.refused) titleResult.textContent = TEXTS.teacherClassTitleRefused;
            else if (typeof message.title === 'string') {
              titleText.value = message.title;
              setTitle(message.title);
            }
            return true;
        }
        return false;
      },
      // The class's heading, as the large view shows it too.
      setHeading(text) {
        heading = text;
        if (!big.hidden) $('join-big-title').textContent = text;
      },
    };
  }

  return { create };
})();
