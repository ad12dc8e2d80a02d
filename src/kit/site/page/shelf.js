// The shelf's search. vorxkit site writes the index in parts (search/index/: meta.json and one
// file for each first three letters of the words, MiniSearch's serialised index cut by term):
// a query fetches meta.json once and the parts of its own words only, loads them into
// MiniSearch, and fetches the documents (search/docs/SLOT.json, one issue's articles) of the
// hits it shows. Letter case and diacritics do not count: words are folded with the table the
// index gives, as the index's words were. A word of three letters or more finds the words it
// begins; each hit is shown with a snippet and linked into the web reader at its page.
'use strict';
(function () {
  const form = document.getElementById('search');
  const input = document.getElementById('q');
  const results = document.getElementById('results');
  if (!form || !input || !results) return;

  const polish = (document.documentElement.lang || '').toLowerCase().startsWith('pl');
  // "1 artykuł", "3 artykuły", "5 artykułów".
  const articles = (n) => {
    if (!polish) return `${n} ${n === 1 ? 'article' : 'articles'}`;
    if (n === 1) return '1 artykuł';
    const few = n % 10 >= 2 && n % 10 <= 4 && !(n % 100 >= 12 && n % 100 <= 14);
    return `${n} ${few ? 'artykuły' : 'artykułów'}`;
  };
  const words = polish ? {
    found: (n, q) => `${articles(n)} dla „${q}”`,
    none: (q) => `Nic nie znaleziono dla „${q}”`,
    searching: 'Szukam…',
    page: 'strona',
    text: 'tekst',
    more: 'Więcej wyników',
    failed: 'Wyszukiwarka nie mogła odczytać indeksu: ',
    served: 'Wyszukiwanie działa tylko na stronie podanej z serwera: uruchom python3 -m http.server w folderze ' +
      'półki i otwórz http://localhost:8000/',
  } : {
    found: (n, q) => `${articles(n)} for “${q}”`,
    none: (q) => `Nothing found for “${q}”`,
    searching: 'Searching…',
    page: 'page',
    text: 'text',
    more: 'More results',
    failed: 'The search could not read its index: ',
    served: 'The search works on a served page only: run python3 -m http.server in the shelf\'s folder and open ' +
      'http://localhost:8000/',
  };
  const shown = 10;  // hits a step

  // The characters of a word, as the kit's index cuts them.
  const separator = /[^0-9A-Za-z\u00aa\u00b5\u00ba\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u017f\u0391-\u03a1\u03a3-\u03c9]+/u;
  const wordStart = '(^|[^0-9A-Za-z\\u00aa\\u00b5\\u00ba\\u00c0-\\u00d6\\u00d8-\\u00f6\\u00f8-\\u017f\\u0391-\\u03a1' +
    '\\u03a3-\\u03c9])';
  const wordRest = '[0-9A-Za-z\\u00aa\\u00b5\\u00ba\\u00c0-\\u00d6\\u00d8-\\u00f6\\u00f8-\\u017f\\u0391-\\u03a1' +
    '\\u03a3-\\u03c9]*';
  let folds = new Map();
  // One character in, one out, so that a position in the folded text is the same position in
  // the text itself.
  const fold = (text) => {
    let out = '';
    for (const c of text) out += folds.get(c) || c;
    return out;
  };
  const tokenize = (text) => text.split(separator).filter((w) => w);

  const fetchJson = async (url) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return response.json();
  };
  let meta = null;
  function loadMeta() {
    if (!meta) {
      meta = fetchJson('search/index/meta.json').then((m) => {
        const chars = Array.from(m.fold);
        folds = new Map();
        for (let i = 0; i + 1 < chars.length; i += 2) folds.set(chars[i], chars[i + 1]);
        m.shardSet = new Set(m.shards ? m.shards.split(' ') : []);
        return m;
      });
      meta.catch(() => { meta = null; });
    }
    return meta;
  }

  // A part's file name: its key's letters a-z and digits as they are, other bytes as _XX.
  function shardFile(key) {
    let name = '';
    for (const byte of new TextEncoder().encode(key)) {
      const c = String.fromCharCode(byte);
      name += /[a-z0-9]/.test(c) ? c : '_' + byte.toString(16).padStart(2, '0');
    }
    return 'search/index/' + name + '.json';
  }
  // Parts and documents fetched, the latest kept.
  function cache(limit) {
    const map = new Map();
    return (key, load) => {
      let value = map.get(key);
      if (value) {
        map.delete(key);
      } else {
        value = load();
        value.catch(() => map.delete(key));
      }
      map.set(key, value);
      while (map.size > limit) map.delete(map.keys().next().value);
      return value;
    };
  }
  const shards = cache(48);
  const documents = cache(64);

  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  const digit = new Map(Array.from(alphabet, (c, i) => [c, i]));
  function varints(s) {
    const out = [];
    let value = 0;
    let shift = 0;
    for (const c of s) {
      const d = digit.get(c);
      if (d >= 32) {
        value += (d - 32) * 2 ** shift;
        shift += 5;
      } else {
        out.push(value + d * 2 ** shift);
        value = 0;
        shift = 0;
      }
    }
    return out;
  }

  const prefixLength = 3;  // the shortest word that finds the words it begins
  const options = () => ({
    fields: ['title', 'text'],
    tokenize,
    processTerm: (term) => fold(term),
    searchOptions: {
      boost: { title: 2 }, prefix: (term) => Array.from(term).length >= prefixLength, fuzzy: false,
      combineWith: 'AND',
    },
  });

  // MiniSearch's index of the words a query asks for, from the parts that hold them.
  async function indexFor(m, terms) {
    const keys = [...new Set(terms.map((t) => Array.from(t).slice(0, m.key).join('')))]
      .filter((k) => m.shardSet.has(k));
    const parts = await Promise.all(keys.map((k) => shards(k, () => fetchJson(shardFile(k)))));
    const index = [];
    const fieldLength = {};
    const documentIds = {};
    for (const part of parts) {
      for (const [word, ...fields] of part.terms) {
        const wanted = terms.some((t) => word === t || (Array.from(t).length >= prefixLength && word.startsWith(t)));
        if (!wanted) continue;
        const entry = {};
        fields.forEach((coded, f) => {
          if (!coded) return;
          const numbers = varints(coded);
          const frequencies = {};
          let id = 0;
          for (let i = 0; i + 2 < numbers.length; i += 3) {
            id += numbers[i];
            frequencies[id] = numbers[i + 1];
            documentIds[id] = id;
            (fieldLength[id] ||= [m.average[0], m.average[1]])[f] = numbers[i + 2];
          }
          entry[f] = frequencies;
        });
        index.push([word, entry]);
      }
    }
    return MiniSearch.loadJS({
      documentCount: m.documents, nextId: 0, documentIds, fieldIds: { title: 0, text: 1 }, fieldLength,
      averageFieldLength: m.average, storedFields: {}, index, serializationVersion: 2,
    }, options());
  }

  const escaped = (term) => term.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  // The first place in the text where a term of the hit begins a word; 0 when none does (the
  // hit was its title's).
  function firstPlace(text, terms) {
    const folded = fold(text);
    let at = -1;
    for (const term of terms) {
      const m = new RegExp(wordStart + escaped(term), 'u').exec(folded);
      if (m && (at < 0 || m.index + m[1].length < at)) at = m.index + m[1].length;
    }
    return Math.max(at, 0);
  }

  // Up to `width` characters of the text around the place, the matched words marked.
  function snippet(text, terms, at, width) {
    const from = Math.max(0, at - Math.floor(width / 3));
    const to = Math.min(text.length, from + width);
    const piece = text.slice(from, to).replace(/\s+/g, ' ');
    const foldedPiece = fold(piece);
    const marks = [];
    for (const term of terms) {
      const re = new RegExp(wordStart + '(' + escaped(term) + wordRest + ')', 'gu');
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

  // One hit: its article's title linked into the reader at the page the words stand on.
  function hitItem(hit, issue) {
    const article = issue.articles.find((a) => a.record === hit.id % issue.perSlot);
    const li = document.createElement('li');
    if (!article) return li;
    let text = '';
    const starts = [];
    for (const page of article.pages) {
      if (text) text += '\n\n';
      starts.push(text.length);
      text += page;
    }
    const place = firstPlace(text, hit.terms);
    let page = 0;
    while (page + 1 < starts.length && starts[page + 1] <= place) ++page;
    const at = article.at[page] || article.at[0];
    const title = document.createElement('a');
    title.href = at ? issue.reader + '&' + at : issue.reader;
    title.className = 'hit';
    title.lang = article.lang || 'pl';
    title.textContent = article.title;
    const where = document.createElement('div');
    where.className = 'where';
    const textLink = document.createElement('a');
    textLink.href = article.page + '#page-' + (page + 1);
    textLink.textContent = words.text;
    where.append(`${issue.issue} · ${words.page} ${page + 1} · `, textLink);
    const p = document.createElement('p');
    p.className = 'snippet';
    p.lang = article.lang || 'pl';
    p.append(snippet(text, hit.terms, place, 160));
    li.append(title, where, p);
    return li;
  }

  // The hits from `from` on, `shown` of them, with their issues' documents.
  async function showHits(m, list, hits, from) {
    const step = hits.slice(from, from + shown);
    const issues = await Promise.all(step.map((hit) => {
      const slot = Math.floor(hit.id / m.per_slot);
      return documents(slot, () => fetchJson('search/docs/' + slot + '.json'));
    }));
    step.forEach((hit, i) => list.append(hitItem(hit, { ...issues[i], perSlot: m.per_slot })));
    if (from + shown < hits.length) {
      const more = document.createElement('button');
      more.type = 'button';
      more.className = 'more';
      more.textContent = words.more;
      more.addEventListener('click', async () => {
        more.remove();
        await showHits(m, list, hits, from + shown);
      });
      results.append(more);
    }
  }

  let asked = 0;  // the latest query, so that an earlier one's answer is dropped
  async function run(query) {
    const mine = ++asked;
    query = query.trim();
    delete results.dataset.query;
    if (!query) {
      results.replaceChildren();
      return;
    }
    if (location.protocol === 'file:') {
      results.textContent = words.served;
      return;
    }
    results.textContent = words.searching;
    let m;
    let hits;
    try {
      m = await loadMeta();
      const terms = tokenize(query).map(fold);
      hits = terms.length ? (await indexFor(m, terms)).search(query) : [];
    } catch (err) {
      if (mine === asked) results.textContent = words.failed + err.message;
      return;
    }
    if (mine !== asked) return;
    const heading = document.createElement('h2');
    heading.textContent = hits.length ? words.found(hits.length, query) : words.none(query);
    const list = document.createElement('ol');
    results.replaceChildren(heading, list);
    if (hits.length) {
      try {
        await showHits(m, list, hits, 0);
      } catch (err) {
        results.append(words.failed + err.message);
      }
    }
    if (mine === asked) results.dataset.query = query;
  }

  let typing = null;
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    clearTimeout(typing);
    const query = input.value;
    const url = new URL(location.href);
    url.searchParams.set('q', query);
    history.replaceState(null, '', url);
    run(query);
  });
  // As the query is typed, once the typing pauses.
  input.addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(() => run(input.value), 150);
  });
  const given = new URLSearchParams(location.search).get('q');
  if (given) {
    input.value = given;
    run(given);
  }
})();
