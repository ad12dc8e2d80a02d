// The page's address follows the screen: when the screen comes to rest on another contents page
// or page of an article, the address becomes its link (replaceState); opening an article adds an
// entry (pushState), so that a bookmark, a reload or a copied address opens that screen. The
// browser's Back from an article to the contents it was opened from is the reader's own way
// back (the right button, as a reader would); to any other entry of the same magazine it opens
// that entry's screen as its link does; Back from the first screen leaves the page as usual.
// The tab's title is the article's and the magazine's: "ARTICLE - MAGAZINE". Nothing of this
// writes the setup.
//
// window.vorxHistory(reading): reading as for place.js, with address(link) (this page's address
// opening the link's screen) and rightClick() (the right button, pressed and let go).
'use strict';
window.vorxHistory = function (reading) {
  const { machine } = reading;
  let shown = null;  // the entry of the screen at rest: { vorx, key, link, contents, title, page }

  // The reader's own choices in this page's address (?lang=, ?motion=, ?webgl=, ?debug, a live
  // preview's build=, ...) stay in it as it follows the screen; only what names the screen changes.
  function withOwnChoices(address) {
    if (!address) return address;
    const next = new URL(address);
    for (const [key, value] of new URLSearchParams(location.search))
      if (!['magazine', 'at', 'embed'].includes(key) && !next.searchParams.has(key)) next.searchParams.append(key, value);
    return next.href;
  }

  function magazineName(m) {
    // The folder's name (the magazine's own title once its archive names one).
    const path = String(m.title || '').replace(/\/+$/, '');
    return path.slice(path.lastIndexOf('/') + 1) || path || 'vorx';
  }
  function titleFor(m, place) {
    return place.contents ? magazineName(m) : (place.title || 'an article') + ' - ' + magazineName(m);
  }

  machine.on('screen', ({ place }) => {
    const m = reading.current();
    if (!place || !m || !place.link) return;
    const entry = { vorx: 1, key: m.key, link: place.link, contents: place.contents, title: place.title,
                    page: place.page };
    const address = withOwnChoices(reading.address(place.link));
    const opening = shown && shown.key === m.key && !place.contents && (shown.contents || shown.title !== place.title);
    if (address) {
      if (opening) history.pushState(entry, '', address);
      else history.replaceState(entry, '', address);
    }
    shown = entry;
    document.title = titleFor(m, place);
  });
  machine.on('installed', () => { document.title = 'vorx'; });

  window.addEventListener('popstate', (e) => {
    const entry = e.state;
    const m = reading.current();
    if (!entry || !entry.vorx || !m || entry.key !== m.key) {
      // Another magazine's entry, or one the page did not make: the address says what to read.
      if (entry && entry.vorx) location.reload();
      return;
    }
    if (shown && !shown.contents && entry.contents) {
      shown = entry;
      reading.rightClick();
      return;
    }
    shown = entry;
    reading.open(m.source, entry.link);
  });
};
