// The screen's text beside the picture (below it on a narrow screen) as real text: selectable,
// in the magazine's language (so that the browser's translator and a screen magnifier work on
// it), at a size the reader sets and the page keeps, following every screen that comes to rest.
// The two pages of a spread stand apart, and an article's headings (lines in capitals) are
// headings; the contents keep a title a line, the text screen its lines. The "Text" button shows
// and hides it (kept too).
//
//   const view = window.vorxTextView({ aside, pages, button, smaller, larger, words });
//   view.show({ text, left, language, kind })   // a screen at rest: its text ("\n" between lines),
//                                               // the left page's number of lines, the language
//                                               // tag, and 'dialog' | 'contents' | 'article' | 'other'
//   view.text()                                 // the lines shown (empty ones left out)
'use strict';
window.vorxTextView = function (parts) {
  const { aside, pages, button, smaller, larger } = parts;
  const sizeKey = 'vorx.text.size', shownKey = 'vorx.text.shown';
  const sizes = { least: 12, most: 48, step: 2, first: 18 };
  const stored = (key) => { try { return localStorage.getItem(key); } catch (err) { return null; } };
  const store = (key, value) => { try { localStorage.setItem(key, value); } catch (err) { /* private mode */ } };

  let size = Number(stored(sizeKey)) || sizes.first;
  function setSize(s) {
    size = Math.max(sizes.least, Math.min(sizes.most, s));
    aside.style.setProperty('--text-size', size + 'px');
    smaller.disabled = size <= sizes.least;
    larger.disabled = size >= sizes.most;
    store(sizeKey, String(size));
  }
  setSize(size);
  // A click of the pointer leaves the focus with the magazine (its Enter is then the magazine's);
  // a press from the keyboard keeps it on the button.
  const pressed = (f) => (e) => { if (e.detail) e.currentTarget.blur(); f(); };
  smaller.addEventListener('click', pressed(() => setSize(size - sizes.step)));
  larger.addEventListener('click', pressed(() => setSize(size + sizes.step)));

  function setShown(on) {
    aside.hidden = !on;
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    document.body.classList.toggle('text-shown', on);
    store(shownKey, on ? '1' : '0');
    window.dispatchEvent(new Event('resize'));  // the picture's room changed
  }
  setShown(stored(shownKey) === '1');
  button.addEventListener('click', pressed(() => setShown(aside.hidden)));

  // A heading: a line of capitals (a letter, and no small one).
  const heading = (line) => /\p{Lu}/u.test(line) && !/\p{Ll}/u.test(line) && line.trim().length > 1;

  // A page's lines as blocks: an article's paragraphs (lines until an empty one) and headings,
  // a title or a text screen's line each its own.
  function page(lines, language, kind) {
    const section = document.createElement('section');
    section.lang = language;
    section.className = 'page ' + kind;
    let paragraph = null;
    for (const line of lines) {
      if (!line.trim()) {
        paragraph = null;
        continue;
      }
      if (kind === 'article' && heading(line)) {
        const h = document.createElement('h2');
        h.textContent = line;
        section.appendChild(h);
        paragraph = null;
      } else if (kind === 'article') {
        if (!paragraph) {
          paragraph = document.createElement('p');
          section.appendChild(paragraph);
          paragraph.textContent = line;
        } else {
          paragraph.textContent += '\n' + line;
        }
      } else {
        const p = document.createElement('p');
        p.textContent = line;
        section.appendChild(p);
      }
    }
    return section;
  }

  let shownText = null;
  function show(screen) {
    if (screen.text === shownText) return;
    shownText = screen.text;
    const lines = screen.text ? screen.text.split('\n') : [];
    const left = Math.min(screen.left >= 0 ? screen.left : lines.length, lines.length);
    const halves = screen.kind === 'contents' || screen.kind === 'article'
                   ? [lines.slice(0, left), lines.slice(left)] : [lines];
    pages.replaceChildren(...halves.filter((h) => h.length).map((h) => page(h, screen.language, screen.kind)));
    pages.lang = screen.language;
  }

  return {
    show,
    // The lines shown, without the empty ones: a block's lines, block after block.
    text() { return Array.from(pages.querySelectorAll('h2, p'), (e) => e.textContent).join('\n'); },
    shown() { return !aside.hidden; },
  };
};
