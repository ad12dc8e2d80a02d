// The reader's place on the page: the link of the screen last at rest, kept for each magazine in
// the browser's storage when the tab is hidden or closed; the next visit starts as the program
// does (the setup question), with a "Continue: TITLE, page N" button over the picture until the
// first key or tap, which opens that screen as its link does. A place whose replay leads
// nowhere (the magazine changed) is dropped, with one line under the picture.
//
// window.vorxKept is the page's own small store (IndexedDB "vorx-page"), for the place, the
// bookmarks (bookmarks.js) and the sound's level (volume.js); window.vorxPlace(reading) sets the
// place up, `reading` being what the page gives it (reader.js).
'use strict';
window.vorxKept = (function () {
  let database = null;
  function open() {
    if (!database) {
      database = new Promise((resolve) => {
        let request;
        try {
          request = indexedDB.open('vorx-page', 1);
        } catch (err) {
          resolve(null);
          return;
        }
        request.onupgradeneeded = () => request.result.createObjectStore('kept');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve(null);
      });
    }
    return database;
  }
  function asked(mode, act) {
    return open().then((db) => new Promise((resolve) => {
      if (!db) {
        resolve(null);
        return;
      }
      const t = db.transaction('kept', mode);
      const r = act(t.objectStore('kept'));
      t.oncomplete = () => resolve(r.result === undefined ? null : r.result);
      t.onerror = () => resolve(null);
    }));
  }
  return {
    get: (key) => asked('readonly', (s) => s.get(key)),
    put: (key, value) => asked('readwrite', (s) => s.put(value, key)),
    remove: (key) => asked('readwrite', (s) => s.delete(key)),
  };
})();

// reading: { machine, current() (the magazine read now: { key, title, source }), open(source,
// link) (reads it anew at the link's screen), asked (the page was opened with ?at=), say(text),
// screen (the element the picture stands in) }.
window.vorxPlace = function (reading) {
  const { machine } = reading;
  const button = document.createElement('button');
  button.id = 'continue';
  button.type = 'button';
  button.hidden = true;
  reading.screen.appendChild(button);

  let last = null;          // the place of the screen last at rest: { link, words, ... }
  let offered = null;       // the place the button offers
  let resuming = null;      // the magazine's key while its place is replayed
  let opened = !!reading.asked;  // the first magazine opens at the page's own link, not a place
  const keyOf = (m) => 'place:' + m.key;

  function hide() {
    button.hidden = true;
    offered = null;
  }
  function keep() {
    const m = reading.current();
    if (m && last && last.link) window.vorxKept.put(keyOf(m), { link: last.link, words: last.words });
  }
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') keep(); });
  window.addEventListener('pagehide', keep);

  machine.on('screen', ({ place }) => { if (place) last = place; });
  machine.on('installed', async ({ key }) => {
    last = null;
    hide();
    if (opened || resuming === key) {
      opened = false;
      return;
    }
    const kept = await window.vorxKept.get('place:' + key);
    const m = reading.current();
    if (!kept || !kept.link || !m || m.key !== key) return;
    offered = kept;
    button.textContent = 'Continue: ' + kept.words;
    button.hidden = false;
  });
  machine.on('link', ({ state, why }) => {
    const m = reading.current();
    if (!m || resuming !== m.key || state === 'replaying') return;
    resuming = null;
    if (state !== 'missed') return;
    window.vorxKept.remove(keyOf(m));
    reading.say('The place kept for this magazine leads nowhere now (' + why + '): dropped; it opens at its start.');
  });
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    const m = reading.current();
    const place = offered;
    hide();
    if (!m || !place) return;
    resuming = m.key;
    reading.open(m.source, place.link);
  });
  // The first key or tap anywhere else: the reader reads on from the start.
  for (const gesture of ['keydown', 'pointerdown']) {
    document.addEventListener(gesture, (e) => { if (e.target !== button && !button.hidden) hide(); }, true);
  }
  return { last: () => last };
};
