// Reading the screen aloud with the browser's speech synthesis: the screen's text in the
// magazine's language, by the best voice the browser has for it (the reader's choice of them,
// kept); at the end of an article's screen the page turns as the Right key turns it and the next
// screen is read, to the article's end (a turn that changes nothing). Any key or tap stops it.
// Where no voice speaks the language the button says so.
//
//   const speech = window.vorxSpeech({ button, voices, words, turn });
//     button   the "Read aloud" button; voices, a <select> of the language's voices
//     turn()   presses Right
//   speech.screen({ text, language, kind })   each screen at rest
'use strict';
window.vorxSpeech = function (parts) {
  const { button, voices, words, turn } = parts;
  const synthesis = window.speechSynthesis;
  let screen = { text: '', language: 'pl', kind: 'other' };
  let reading = false;   // from the button's press until the end or a stop
  let turning = false;   // the page was turned at the end of the screen read
  let utterance = null;
  const stored = (key) => { try { return localStorage.getItem(key); } catch (err) { return null; } };
  const store = (key, value) => { try { localStorage.setItem(key, value); } catch (err) { /* private mode */ } };
  const voiceKey = (language) => 'vorx.voice.' + language;

  // The voices for the language, best first: the reader's choice, then the browser's default,
  // then those on this device, then the rest; a voice of the language's own region before others.
  function voicesFor(language) {
    if (!synthesis) return [];
    const base = language.toLowerCase().split('-')[0];
    const all = synthesis.getVoices().filter((v) => String(v.lang).toLowerCase().replace('_', '-').split('-')[0] === base);
    const chosen = stored(voiceKey(base));
    const rank = (v) => (v.voiceURI === chosen ? 0 : 8) + (v.default ? 0 : 4) + (v.localService ? 0 : 2) +
                        (String(v.lang).toLowerCase().startsWith(language.toLowerCase()) ? 0 : 1);
    return all.map((v, i) => ({ v, i })).sort((a, b) => rank(a.v) - rank(b.v) || a.i - b.i).map((x) => x.v);
  }

  function languageName(tag) {
    try {
      return new Intl.DisplayNames([words.language], { type: 'language' }).of(tag) || tag;
    } catch (err) {
      return tag;
    }
  }

  // The button and the choice of voices as the language and the browser's voices stand.
  function update() {
    const found = voicesFor(screen.language);
    const names = found.map((v) => v.voiceURI).join('\n');
    if (voices.dataset.names !== names) {
      voices.dataset.names = names;
      voices.replaceChildren(...found.map((v) => {
        const o = document.createElement('option');
        o.value = v.voiceURI;
        o.textContent = v.name;
        return o;
      }));
    }
    voices.hidden = found.length < 2;
    if (!synthesis) {
      button.disabled = true;
      button.textContent = words.t('read.nospeech');
    } else if (!found.length) {
      button.disabled = true;
      button.textContent = words.t('read.novoice', { language: languageName(screen.language) });
    } else {
      button.disabled = false;
      button.textContent = words.t(reading ? 'stop' : 'read');
    }
    button.setAttribute('aria-pressed', reading ? 'true' : 'false');
  }
  if (synthesis && synthesis.addEventListener) synthesis.addEventListener('voiceschanged', update);
  voices.addEventListener('change', () => {
    store(voiceKey(screen.language.toLowerCase().split('-')[0]), voices.value);
    if (reading) say();
  });

  // What is spoken: the lines as sentences run on, a word broken at a line's end made whole.
  function spoken(text) {
    return text.replace(/(\p{L})-\n(\p{Ll})/gu, '$1$2').replace(/\s+/g, ' ').trim();
  }

  function say() {
    const voice = voicesFor(screen.language)[0];
    if (!voice) return stop();
    synthesis.cancel();
    const u = new SpeechSynthesisUtterance(spoken(screen.text));
    u.lang = voice.lang || screen.language;
    u.voice = voice;
    u.onend = () => {
      if (utterance !== u || !reading) return;
      utterance = null;
      if (screen.kind === 'article') {
        turning = true;
        turn();
      } else {
        stop();
      }
    };
    u.onerror = () => { if (utterance === u) stop(); };
    utterance = u;
    turning = false;
    synthesis.speak(u);
  }

  function stop() {
    const was = reading;
    reading = false;
    turning = false;
    utterance = null;
    if (was && synthesis) synthesis.cancel();
    update();
  }

  button.addEventListener('click', (e) => {
    if (e.detail) button.blur();  // a pointer's click: the keys are the magazine's again
    if (reading) return stop();
    if (!screen.text) return;
    reading = true;
    update();
    say();
  });
  // Any key or tap but on the button itself (and the choice of voice) stops the reading.
  const stops = (e) => { if (reading && e.target !== button && e.target !== voices) stop(); };
  document.addEventListener('keydown', stops, true);
  document.addEventListener('pointerdown', stops, true);

  update();
  return {
    screen(s) {
      const changed = s.text !== screen.text;
      const languageChanged = s.language !== screen.language;
      screen = s;
      if (languageChanged) update();
      if (!reading || !turning) return;
      if (changed) say();
      else stop();  // the turn changed nothing: the article's end
    },
    reading: () => reading,
    stop,
  };
};
