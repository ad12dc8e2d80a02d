// The live preview's part of the web reader's page (vorxkit serve adds it to the page it
// serves): it listens to the server's stream of builds. When a new build is served it opens the
// page again at the screen shown, through the reader's link (window.vorx.link()) with the
// screen's picture hash left out, so that the link leads to the same place in the changed
// magazine; when a build fails it shows the error over the picture, the last good build staying
// in view, until a build passes. The page's address carries the build it shows (build=N).
'use strict';
(() => {
  const params = new URLSearchParams(location.search);
  let shown = params.has('build') ? Number(params.get('build')) : null;

  const box = document.createElement('pre');
  box.id = 'vorxkit-serve-error';
  box.setAttribute('role', 'alert');
  box.hidden = true;
  box.style.cssText = 'position:fixed;left:8px;right:8px;top:8px;z-index:10;margin:0;padding:8px 10px;' +
    'max-height:50vh;overflow:auto;background:#400;color:#fee;border:1px solid #c66;' +
    'font:13px/1.35 monospace;white-space:pre-wrap;pointer-events:none;opacity:0.92';
  document.body.appendChild(box);
  function showError(error) {
    box.textContent = error ? 'The build failed; the page shows the last one that passed.\n\n' + error : '';
    box.hidden = !error;
  }

  // ?at=VALUE without the screen's hash: version byte, flags (bit 0: a 4-byte hash follows),
  // then the input. The same input replayed on the changed magazine comes to rest where it did.
  function unchecked(value) {
    let text = atob(value.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((value.length + 3) % 4));
    if (text.length >= 6 && (text.charCodeAt(1) & 1)) {
      text = text[0] + String.fromCharCode(text.charCodeAt(1) & ~1) + text.slice(6);
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function reload(build) {
    const link = window.vorx && window.vorx.link ? window.vorx.link() : '';
    const url = new URL(link || location.href);
    const at = url.searchParams.get('at');
    if (at) {
      try {
        url.searchParams.set('at', unchecked(at));
      } catch (err) {
        url.searchParams.delete('at');
      }
    }
    url.searchParams.set('build', String(build));
    location.replace(url.href);
  }

  const events = new EventSource('/vorxkit-serve/events');
  events.addEventListener('build', (e) => {
    const state = JSON.parse(e.data);
    showError(state.error);
    if (shown === null) shown = state.build;
    else if (state.build !== shown) reload(state.build);
  });
})();
