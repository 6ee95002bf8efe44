// The drill in this tab's own WebAssembly module (practice.js), behind the
// same few members of a WebSocket that app.js uses: readyState, send(),
// close(), onopen, onmessage and onclose. The messages are the protocol's
// (PROTOCOL.md), byte for byte; only the session and its resume key are
// the server's and have no counterpart here. Each 展開 the module judged
// goes to onanswer (practice_answers.js keeps it in the browser), with an
// id of its own: the same answer is the same id wherever it goes later.
'use strict';
(function (root) {
  const OPEN = 1;
  const CLOSED = 3;

  // options.factory: the module's factory (SolnikaModule in a tab);
  // options.module: what the factory is given (clockMs, locateFile, ...);
  // options.seed: the generator's start, a number, or null for its fixed
  // state (tests); by default 32 random bits from the browser;
  // options.onanswer: what takes each 展開 (by default SolnikaAnswers.keep).
  // 128 random bits in hex; crypto.randomUUID needs HTTPS, this does not.
  function answerId() {
    return Array.from(root.crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');
  }

  function open(options) {
    options = options || {};
    const factory = options.factory || root.SolnikaModule;
    const link = { readyState: 0, local: true, binaryType: 'arraybuffer', onopen: null, onmessage: null, onclose: null };
    let m = null;
    function deliver() {
      for (;;) {
        if (link.readyState !== OPEN) return;
        const size = m._practice_take();
        if (size < 0) break;
        const at = m._practice_taken();
        const data = m.HEAPU8.slice(at, at + size).buffer;
        if (link.onmessage) link.onmessage({ data });
      }
      for (;;) {
        const size = m._practice_take_answer();
        if (size < 0) break;
        const at = m._practice_taken();
        const answer = JSON.parse(new TextDecoder().decode(m.HEAPU8.subarray(at, at + size)));
        answer.id = answerId();
        const take = options.onanswer || (root.SolnikaAnswers && root.SolnikaAnswers.keep);
        if (take) take(answer);
      }
      if (m._practice_ended()) closed();
    }
    function closed() {
      if (link.readyState === CLOSED) return;
      link.readyState = CLOSED;
      if (link.onclose) link.onclose({ code: 1000 });
    }
    // Messages go out after the caller's handler, as a socket's would.
    let pending = false;
    function soon() {
      if (pending) return;
      pending = true;
      Promise.resolve().then(() => {
        pending = false;
        deliver();
      });
    }
    link.send = (bytes) => {
      if (link.readyState !== OPEN) return;
      const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      const at = m._malloc(Math.max(1, data.length));
      m.HEAPU8.set(data, at);
      m._practice_receive(at, data.length);
      m._free(at);
      soon();
    };
    link.close = () => closed();
    let seed = options.seed;
    if (seed === undefined) seed = root.crypto.getRandomValues(new Uint32Array(1))[0];
    factory(options.module || {}).then((instance) => {
      if (link.readyState === CLOSED) return;
      m = instance;
      m._practice_open(seed === null ? 0 : 1, seed === null ? 0 : seed, 0);
      link.readyState = OPEN;
      if (link.onopen) link.onopen({});
      soon();
    }, () => closed());
    return link;
  }

  const api = { open };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.SolnikaPractice = api;
})(typeof self !== 'undefined' ? self : globalThis);
