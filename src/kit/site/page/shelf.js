// The shelf's search: every issue's articles (search/NAME.json, written by vorxkit site) indexed
// in the page with MiniSearch, searched without regard to letter case or Polish diacritics, each
// hit shown with a snippet and linked into the web reader at its article.
'use strict';
(function () {
  // Polish letters to their base letters, ł included (it has no decomposition); every other
  // letter with marks to its base letter. One character in, one out, so that a position in the
  // folded text is the same position in the text itself.
  const polish = { 'ą': 'a', 'ć': 'c', 'ę': 'e', 'ł': 'l', 'ń': 'n', 'ó': 'o', 'ś': 's', 'ź': 'z', 'ż': 'z' };
  function foldChar(c) {
    const lower = c.toLowerCase();
    if (lower.length !== 1) return c;
    if (polish[lower]) return polish[lower];
    if (lower < '\u00c0') return lower;
    const base = lower.normalize('NFD');
    return base.length > 1 && /^[\u0300-\u036f]+$/.test(base.slice(1)) ? base[0] : lower;
  }
  function fold(text) {
    let out = '';
    for (let i = 0; i < text.length; ++i) out += foldChar(text[i]);
    return out;
  }

  const form = document.getElementById('search');
  const input = document.getElementById('q');
  const results = document.getElementById('results');
  if (!form || !input || !results || typeof MiniSearch === 'undefined') return;

  const search = new MiniSearch({
    fields: ['title', 'text'],
    storeFields: ['title', 'lang', 'text', 'starts', 'page', 'reader', 'at', 'issue'],
    processTerm: (term) => fold(term),
    searchOptions: { boost: { title: 2 }, prefix: true, fuzzy: false, combineWith: 'AND' },
  });

  // The documents of every issue on the shelf, fetched once.
  const issues = Array.from(document.querySelectorAll('.shelf li[data-documents]'));
  let ready = null;
  function load() {
    if (!ready) {
      ready = Promise.all(issues.map(async (li) => {
        const response = await fetch(li.dataset.documents);
        if (!response.ok) throw new Error(li.dataset.documents + ': ' + response.status);
        const documents = await response.json();
        for (const d of documents) {
          d.issue = li.dataset.name;
          // The article's text, its pages one after another, and where each page starts in it.
          d.starts = [];
          d.text = '';
          for (const page of d.pages) {
            if (d.text) d.text += '\n\n';
            d.starts.push(d.text.length);
            d.text += page;
          }
          delete d.pages;
        }
        search.addAll(documents);
      }));
    }
    return ready;
  }

  const escaped = (term) => term.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  // The first place in the text where a term of the hit begins a word; 0 when none does (the
  // hit was its title's).
  function firstPlace(text, terms) {
    const folded = fold(text);
    let at = -1;
    for (const term of terms) {
      const m = new RegExp('(^|[^\\p{L}\\p{N}])' + escaped(term), 'u').exec(folded);
      if (m && (at < 0 || m.index + m[1].length < at)) at = m.index + m[1].length;
    }
    return Math.max(at, 0);
  }

  // The article's page (from 0) that holds the place.
  function pageOf(hit, place) {
    let page = 0;
    while (page + 1 < hit.starts.length && hit.starts[page + 1] <= place) ++page;
    return page;
  }

  // The reader's link at that page.
  function readerLink(hit, page) {
    const at = hit.at[page] || hit.at[0];
    return at ? hit.reader + '&' + at : hit.reader;
  }

  // Up to `width` characters of the text around the place.
  function snippet(text, terms, at, width) {
    let from = Math.max(0, at - Math.floor(width / 3));
    let to = Math.min(text.length, from + width);
    const piece = text.slice(from, to).replace(/\s+/g, ' ');
    const foldedPiece = fold(piece);
    // The matched words marked.
    const marks = [];
    for (const term of terms) {
      const re = new RegExp('(^|[^\\p{L}\\p{N}])(' + escaped(term) + '[\\p{L}\\p{N}]*)', 'gu');
      let m;
      while ((m = re.exec(foldedPiece))) marks.push([m.index + m[1].length, m.index + m[0].length]);
    }
    marks.sort((a, b) => a[0] - b[0]);
    const out = document.createDocumentFragment();
    if (from > 0) out.append('… ');
    let pos = 0;
    for (const [s, e] of marks) {
      if (s < pos) continue;
      out.append(piece.slice(pos, s));
      const mark = document.createElement('mark');
      mark.textContent = piece.slice(s, e);
      out.append(mark);
      pos = e;
    }
    out.append(piece.slice(pos));
    if (to < text.length) out.append(' …');
    return out;
  }

  function show(query, hits) {
    results.replaceChildren();
    const heading = document.createElement('h2');
    heading.textContent = hits.length ? `${hits.length} ${hits.length === 1 ? 'article' : 'articles'} for “${query}”`
                                      : `Nothing found for “${query}”`;
    results.append(heading);
    if (!hits.length) return;
    const list = document.createElement('ol');
    for (const hit of hits.slice(0, 50)) {
      const li = document.createElement('li');
      const title = document.createElement('a');
      const place = firstPlace(hit.text, hit.terms);
      const page = pageOf(hit, place);
      title.href = readerLink(hit, page);
      title.className = 'hit';
      title.lang = hit.lang || 'pl';
      title.textContent = hit.title;
      const where = document.createElement('div');
      where.className = 'where';
      const text = document.createElement('a');
      text.href = hit.page + '#page-' + (page + 1);
      text.textContent = 'text';
      where.append(`${hit.issue} · page ${page + 1} · `, text);
      const p = document.createElement('p');
      p.className = 'snippet';
      p.lang = hit.lang || 'pl';
      p.append(snippet(hit.text, hit.terms, place, 160));
      li.append(title, where, p);
      list.append(li);
    }
    results.append(list);
  }

  async function run(query) {
    query = query.trim();
    if (!query) {
      results.replaceChildren();
      return;
    }
    results.textContent = 'Searching…';
    try {
      await load();
    } catch (err) {
      results.textContent = 'The search could not read its documents: ' + err.message;
      return;
    }
    show(query, search.search(query));
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const query = input.value;
    const url = new URL(location.href);
    url.searchParams.set('q', query);
    history.replaceState(null, '', url);
    run(query);
  });
  const asked = new URLSearchParams(location.search).get('q');
  if (asked) {
    input.value = asked;
    run(asked);
  }
})();
