// Help on keys: the "? Keys" button of the bar opens a panel over the picture listing the keys
// and touches of the screen shown (the setup question, the contents, an article) and the page's
// own, in the page's language; the setup's Polish question keeps its English line. While it is
// open the keys are the panel's; Esc, a tap or its Close button closes it.
//
//   const help = window.vorxHelp({ button, panel, words });
//   help.screen(kind)   the kind of the screen at rest ('dialog' | 'contents' | 'article' | 'other')
//   help.open(), help.close(), help.isOpen()
'use strict';
window.vorxHelp = function (parts) {
  const { button, panel, words } = parts;
  const t = words.t;
  let kind = 'other';

  // The rows of each screen: [keys, touches, what they do].
  const rows = {
    dialog: [['t', 't', 'help.dialog.t'], ['n', 'n', 'help.dialog.n']],
    contents: [['Up, Down', '', 'help.contents.updown'], ['Left, Right', 'Left, Right', 'help.contents.leftright'],
               ['Enter', 'Enter', 'help.contents.enter'], ['Esc', 'Esc', 'help.contents.esc']],
    article: [['Left, Right', 'Left, Right', 'help.article.leftright'], ['Esc', 'Esc, Back', 'help.article.esc']],
    other: [],
  };
  const page = [['F11', '', 'help.page.full'], ['F12', '', 'help.page.save'], ['Ctrl+C', '', 'help.page.copy'],
                ['?', '', 'help.page.help'], [null, '', 'help.page.stop']];  // null: the words' 'help.page.any'

  function table(caption, list) {
    const t2 = document.createElement('table');
    const c = document.createElement('caption');
    c.textContent = caption;
    t2.appendChild(c);
    for (const [key, touch, does] of list) {
      const tr = document.createElement('tr');
      const th = document.createElement('th');
      th.scope = 'row';
      th.textContent = key === null ? t('help.page.any') : [key, touch && touch !== key ? touch : ''].filter(Boolean).join(' / ');
      const td = document.createElement('td');
      td.textContent = t(does);
      tr.append(th, td);
      t2.appendChild(tr);
    }
    return t2;
  }

  function fill() {
    const title = document.createElement('h2');
    title.id = 'help-title';
    title.textContent = t('help.title');
    const parts2 = [title];
    if (kind === 'dialog') {
      const q = document.createElement('p');
      q.lang = 'pl';
      q.textContent = t('help.dialog.question');
      const e = document.createElement('p');
      e.lang = 'en';
      e.textContent = t('help.dialog.english');
      parts2.push(q, e);
    }
    if (kind === 'other') {
      const p = document.createElement('p');
      p.textContent = t('help.other.none');
      parts2.push(p);
    } else {
      parts2.push(table(t('help.' + kind), rows[kind]));
    }
    parts2.push(table(t('help.page'), page));
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.textContent = t('close');
    close.addEventListener('click', (e) => { e.stopPropagation(); hide(); });
    parts2.push(close);
    panel.replaceChildren(...parts2);
    return close;
  }

  let before = null;  // the focus before the panel opened, to go back to
  function open(fromKeyboard) {
    const close = fill();
    panel.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    before = fromKeyboard ? button : null;
    close.focus();
  }
  function hide() {
    if (panel.hidden) return;
    panel.hidden = true;
    button.setAttribute('aria-expanded', 'false');
    if (before) before.focus();
    else if (document.activeElement && panel.contains(document.activeElement)) document.activeElement.blur();
    before = null;
  }
  button.setAttribute('aria-expanded', 'false');
  button.addEventListener('click', (e) => (panel.hidden ? open(e.detail === 0) : hide()));
  panel.addEventListener('click', hide);
  // The panel takes the keys while it is open: Esc closes it, Tab stays with the page; none
  // reaches the magazine.
  let closedBy = null;  // the key that closed the panel: its release is the panel's too
  window.addEventListener('keydown', (e) => {
    if (panel.hidden) return;
    if (e.code === 'Tab') return;
    e.stopImmediatePropagation();
    if (e.code === 'Escape') {
      e.preventDefault();
      closedBy = e.code;
      hide();
    } else if ((e.code === 'Enter' || e.code === 'Space') && e.target instanceof HTMLButtonElement) {
      // the focused button's own
    } else {
      e.preventDefault();
    }
  }, true);
  // Other releases go on: the magazine ignores those of keys it never had down.
  window.addEventListener('keyup', (e) => {
    if (e.code !== closedBy) return;
    closedBy = null;
    e.stopImmediatePropagation();
  }, true);

  return {
    screen(k) {
      const changed = k !== kind;
      kind = k;
      if (changed && !panel.hidden) fill();
    },
    open: () => open(false),
    close: hide,
    isOpen: () => !panel.hidden,
  };
};
