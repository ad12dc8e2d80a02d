// The page's own words in English and Polish, in one table: the bar's buttons, the messages, the
// help on keys, the names the controls are given. The language is the browser's first that is
// one of the two (navigator.languages), or ?lang=pl|en; the buttons named by keys ("Esc",
// "Enter", the arrows, the setup's answers) keep their names in both. Elements of the page name
// their words with data-words (the text), data-words-label (aria-label) and data-words-title
// (title); apply() puts them in, and <html lang> follows.
//
//   const words = window.vorxWords;          // words.language: 'en' or 'pl'
//   words.t('ended', { code: 0 })            // a message, its {names} filled in
//   words.apply(document)                    // the page's elements in the language
'use strict';
window.vorxWords = (function () {
  const table = {
    en: {
      heading: 'vorx, the magazine reader',
      open: 'Open a magazine',
      'open.title': 'a folder with vorx.AVD (or drop its files on the page)',
      full: 'Full screen',
      'full.title': 'F11',
      save: 'Save picture',
      'save.title': 'F12',
      copylink: 'Copy link',
      'copylink.title': 'an address that opens the reader at this screen',
      again: 'Start again',
      sound: 'Sound on',
      'sound.title': 'or press a key, or tap the picture',
      text: 'Text',
      'text.title': 'the screen\'s text beside the picture',
      read: 'Read aloud',
      stop: 'Stop reading',
      'read.novoice': 'No voice for {language}',
      'read.nospeech': 'No speech in this browser',
      voice: 'Voice',
      motion: 'Reduce motion',
      'motion.title': 'the pages turn at once, without sliding',
      help: '? Keys',
      close: 'Close',
      leave: 'Exit full screen',
      smaller: 'A−',
      'smaller.label': 'A− Smaller text',
      larger: 'A+',
      'larger.label': 'A+ Larger text',
      drop: 'Drop the magazine\'s files (vorx.AVD, vorx.cfg, simply.mod) to read it',
      picture: 'the magazine\'s screen',
      'text.region': 'the screen\'s text',
      'text.view': 'the screen\'s text, to read',
      keys: 'Keys',
      'bar.label': 'The reader\'s controls',
      loading: 'Loading…',
      'not.found': 'Not found',
      'cannot.read': 'Cannot read the magazine: {why}',
      ended: 'The reader has ended (exit code {code}).',
      'link.copied': 'Link copied',
      'link.prompt': 'The link to this screen:',
      'link.missed': 'This link leads nowhere in this magazine ({why}): it opens at its start.',
      'no.sound': 'No sound: {why}',
      'text.copied': 'Text copied',
      'not.found.at': 'Not found: {address} (neither vorx.AVD nor vorx.cfg is there).',
      'cannot.reach': 'Cannot reach {address}: no network, and this magazine is not kept for reading offline.',
      'must.be.served': "This page must be served, not opened as a file: run python3 -m http.server in the site's folder and open http://localhost:8000/",
      'this.site.only': 'a magazine is read from this site only: {address}',
      'files.chosen': 'the files chosen',
      'missing.cfg': '{where} has no vorx.cfg, the reader\'s setup file. Make one in the magazine\'s folder with ' +
                     '"vorxkit config -o vorx.cfg" (no music, the usual colours; "vorxkit config --help" for the ' +
                     'rest), or copy one from another magazine.',
      'missing.avd': '{where} has no vorx.AVD, the magazine\'s archive.',
      stopped: 'The reader stopped: {what}',
      // The help on keys.
      'help.title': 'Keys and touches',
      'help.dialog': 'The setup question',
      'help.contents': 'The contents',
      'help.article': 'An article',
      'help.other': 'The title pictures',
      'help.page': 'The page',
      'help.dialog.question': 'Chcesz namieszac w setupie czy nie (t/n)?',
      'help.dialog.english': 'Do you want to change the setup or not (y/n)?',
      'help.dialog.t': 'change the setup: each question takes one key',
      'help.dialog.n': 'keep the setup and read the magazine',
      'help.contents.updown': 'the bar a line up or down',
      'help.contents.leftright': 'the bar to the other page; at the edge, a turn',
      'help.contents.enter': 'open the article under the bar (or tap its title)',
      'help.contents.esc': 'end the reader',
      'help.article.leftright': 'turn the pages (or swipe)',
      'help.article.esc': 'back to the contents (or tap with two fingers, or Back)',
      'help.other.none': 'The title pictures take no keys: the contents follow.',
      'help.page.full': 'full screen',
      'help.page.save': 'save the picture as a PNG file',
      'help.page.copy': 'copy the screen\'s text',
      'help.page.help': 'this help; Esc or a tap closes it',
      'help.page.any': 'Any key, a tap',
      'help.page.stop': 'stops reading aloud',
    },
    pl: {
      heading: 'vorx, czytnik magazynu',
      open: 'Otwórz magazyn',
      'open.title': 'folder z plikiem vorx.AVD (albo upuść jego pliki na stronę)',
      full: 'Pełny ekran',
      'full.title': 'F11',
      save: 'Zapisz obraz',
      'save.title': 'F12',
      copylink: 'Kopiuj odnośnik',
      'copylink.title': 'adres, który otwiera czytnik na tym ekranie',
      again: 'Od nowa',
      sound: 'Włącz dźwięk',
      'sound.title': 'albo naciśnij klawisz lub dotknij obrazu',
      text: 'Tekst',
      'text.title': 'tekst ekranu obok obrazu',
      read: 'Czytaj na głos',
      stop: 'Przestań czytać',
      'read.novoice': 'Brak głosu dla języka {language}',
      'read.nospeech': 'Ta przeglądarka nie mówi',
      voice: 'Głos',
      motion: 'Mniej ruchu',
      'motion.title': 'strony przewracają się od razu, bez przesuwania',
      help: '? Klawisze',
      close: 'Zamknij',
      leave: 'Wyjdź z pełnego ekranu',
      smaller: 'A−',
      'smaller.label': 'A− Mniejszy tekst',
      larger: 'A+',
      'larger.label': 'A+ Większy tekst',
      drop: 'Upuść pliki magazynu (vorx.AVD, vorx.cfg, simply.mod), aby go czytać',
      picture: 'ekran magazynu',
      'text.region': 'tekst ekranu',
      'text.view': 'tekst ekranu do czytania',
      keys: 'Klawisze',
      'bar.label': 'Przyciski czytnika',
      loading: 'Wczytywanie…',
      'not.found': 'Nie znaleziono',
      'cannot.read': 'Nie da się przeczytać magazynu: {why}',
      ended: 'Czytnik zakończył pracę (kod wyjścia {code}).',
      'link.copied': 'Odnośnik skopiowany',
      'link.prompt': 'Odnośnik do tego ekranu:',
      'link.missed': 'Ten odnośnik nie prowadzi nigdzie w tym magazynie ({why}): magazyn otwiera się od początku.',
      'no.sound': 'Bez dźwięku: {why}',
      'text.copied': 'Tekst skopiowany',
      'not.found.at': 'Nie znaleziono: {address} (nie ma tam ani vorx.AVD, ani vorx.cfg).',
      'cannot.reach': 'Brak połączenia z {address}: nie ma sieci, a ten magazyn nie jest zachowany do czytania bez niej.',
      'must.be.served': 'Tę stronę trzeba podać z serwera, a nie otwierać jako plik: uruchom python3 -m http.server w katalogu witryny i otwórz http://localhost:8000/',
      'this.site.only': 'magazyn czyta się tylko z tej witryny: {address}',
      'files.chosen': 'wybrane pliki',
      'missing.cfg': '{where}: brak vorx.cfg, pliku setupu czytnika. Zrób go w folderze magazynu poleceniem ' +
                     '"vorxkit config -o vorx.cfg" (bez muzyki, zwykłe kolory; "vorxkit config --help" mówi resztę) ' +
                     'albo skopiuj z innego magazynu.',
      'missing.avd': '{where}: brak vorx.AVD, archiwum magazynu.',
      stopped: 'Czytnik stanął: {what}',
      'help.title': 'Klawisze i dotyk',
      'help.dialog': 'Pytanie o setup',
      'help.contents': 'Spis treści',
      'help.article': 'Artykuł',
      'help.other': 'Obrazki tytułowe',
      'help.page': 'Strona',
      'help.dialog.question': 'Chcesz namieszac w setupie czy nie (t/n)?',
      'help.dialog.english': 'Do you want to change the setup or not (y/n)?',
      'help.dialog.t': 'zmiana setupu: każde pytanie to jeden klawisz',
      'help.dialog.n': 'setup bez zmian, czytanie magazynu',
      'help.contents.updown': 'pasek o wiersz w górę lub w dół',
      'help.contents.leftright': 'pasek na drugą stronę; na brzegu obrót',
      'help.contents.enter': 'otwarcie artykułu pod paskiem (albo dotknięcie tytułu)',
      'help.contents.esc': 'koniec czytania',
      'help.article.leftright': 'przewracanie stron (albo przesunięcie palcem)',
      'help.article.esc': 'powrót do spisu treści (albo dotknięcie dwoma palcami, albo Back)',
      'help.other.none': 'Obrazki tytułowe nie czytają klawiszy: potem spis treści.',
      'help.page.full': 'pełny ekran',
      'help.page.save': 'zapis obrazu jako pliku PNG',
      'help.page.copy': 'kopia tekstu ekranu',
      'help.page.help': 'ta pomoc; Esc lub dotknięcie ją zamyka',
      'help.page.any': 'Każdy klawisz, dotknięcie',
      'help.page.stop': 'przerywa czytanie na głos',
    },
  };

  function choose() {
    const asked = new URLSearchParams(location.search).get('lang');
    if (asked && table[asked]) return asked;
    for (const tag of navigator.languages || [navigator.language || 'en']) {
      const base = String(tag).toLowerCase().split('-')[0];
      if (table[base]) return base;
    }
    return 'en';
  }
  const language = choose();
  const words = table[language];

  function t(key, values) {
    let text = words[key] !== undefined ? words[key] : table.en[key];
    if (text === undefined) return key;
    for (const [name, value] of Object.entries(values || {})) text = text.split('{' + name + '}').join(String(value));
    return text;
  }

  function apply(root) {
    document.documentElement.lang = language;
    for (const e of root.querySelectorAll('[data-words]')) e.textContent = t(e.dataset.words);
    for (const e of root.querySelectorAll('[data-words-label]')) e.setAttribute('aria-label', t(e.dataset.wordsLabel));
    for (const e of root.querySelectorAll('[data-words-title]')) e.title = t(e.dataset.wordsTitle);
  }

  return { language, table, t, apply };
})();
