// Bookmarks: a short list of named places (the article's title and page, as the screen at rest
// shows them) kept in the browser's storage (place.js's store), so that it survives reloads and
// works offline. The bar's "Bookmark" adds the screen shown; "Bookmarks" lists them, each opening
// its screen as its link does (a magazine of this site by its address; files chosen or dropped
// once they are open again), each with a button that takes it off the list.
//
// window.vorxBookmarks(reading): reading as for place.js, with bar (the page's bar) and
// place() (the place of the screen at rest: { link, words }).
'use strict';
window.vorxBookmarks = function (reading) {
  const most = 50;
  const key = 'bookmarks';
  const add = document.createElement('button');
  add.id = 'bookmark';
  add.type = 'button';
  add.textContent = 'Bookmark';
  add.title = 'keep the screen shown in the list of bookmarks';
  const listButton = document.createElement('button');
  listButton.id = 'bookmarks';
  listButton.type = 'button';
  listButton.textContent = 'Bookmarks';
  listButton.setAttribute('aria-expanded', 'false');
  const list = document.createElement('ul');
  list.id = 'marks';
  list.hidden = true;
  list.setAttribute('aria-label', 'Bookmarks');
  const before = reading.bar.querySelector('#sound');
  reading.bar.insertBefore(add, before);
  reading.bar.insertBefore(listButton, before);
  reading.bar.appendChild(list);

  let marks = [];
  const loaded = window.vorxKept.get(key).then((kept) => { marks = Array.isArray(kept) ? kept : []; });
  const save = () => window.vorxKept.put(key, marks);

  function open(mark) {
    const m = reading.current();
    list.hidden = true;
    listButton.setAttribute('aria-expanded', 'false');
    if (m && m.key === mark.key) reading.open(m.source, mark.link);
    else if (mark.source) reading.open(mark.source, mark.link);
    else reading.say('Open the files of "' + mark.magazine + '" first: this bookmark is in them.');
  }
  function show() {
    list.replaceChildren(...marks.map((mark, i) => {
      const item = document.createElement('li');
      const go = document.createElement('button');
      go.type = 'button';
      go.className = 'mark';
      go.textContent = mark.words + ' (' + mark.magazine + ')';
      go.addEventListener('click', () => open(mark));
      const drop = document.createElement('button');
      drop.type = 'button';
      drop.textContent = '\u00d7';
      drop.setAttribute('aria-label', 'Remove ' + mark.words);
      drop.addEventListener('click', () => {
        marks.splice(i, 1);
        save();
        show();
      });
      item.append(go, drop);
      return item;
    }));
    if (!marks.length) {
      const item = document.createElement('li');
      item.textContent = 'No bookmarks yet: "Bookmark" keeps the screen shown.';
      list.appendChild(item);
    }
  }

  add.addEventListener('click', async (e) => {
    e.currentTarget.blur();
    await loaded;
    const m = reading.current();
    const place = reading.place();
    if (!m || !place || !place.link) return;
    const name = String(m.title || '').replace(/\/+$/, '');
    marks = marks.filter((b) => !(b.key === m.key && b.link === place.link));
    marks.unshift({ key: m.key, source: typeof m.source === 'string' ? m.source : null,
                    magazine: name.slice(name.lastIndexOf('/') + 1) || name, link: place.link, words: place.words });
    marks.length = Math.min(marks.length, most);
    await save();
    reading.say('');
    if (!list.hidden) show();
  });
  listButton.addEventListener('click', async (e) => {
    e.currentTarget.blur();
    await loaded;
    list.hidden = !list.hidden;
    listButton.setAttribute('aria-expanded', String(!list.hidden));
    if (!list.hidden) show();
  });
  return { list: () => loaded.then(() => marks.slice()) };
};
