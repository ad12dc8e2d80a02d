// Polish-like text for the shelf's benchmark: words made of Polish syllables (diacritics, ł and
// the clusters included), drawn from a vocabulary of 60,000 with Zipf's law as real text is, so
// that an index over them has real text's shape: a few words in every article, most in few.
// Everything follows from the seed: the same issue number gives the same text.
'use strict';

function generator(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    // xorshift32
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
}

const onsets = ['', 'b', 'c', 'ch', 'cz', 'd', 'dz', 'dź', 'f', 'g', 'h', 'j', 'k', 'kr', 'l', 'ł', 'm', 'n', 'p',
  'pr', 'prz', 'r', 'rz', 's', 'sk', 'st', 'sz', 'szcz', 't', 'tr', 'w', 'wr', 'z', 'zw', 'ż', 'ś', 'ć', 'gł', 'bł',
  'sp', 'kl', 'dr', 'gr', 'sł', 'zn'];
const vowels = ['a', 'e', 'i', 'o', 'u', 'y', 'ą', 'ę', 'ó', 'ie', 'ia', 'io'];
const codas = ['', '', '', 'n', 'm', 'ł', 'r', 'k', 'ć', 'ś', 'ż', 'j', 'st', 'sz', 'ń'];

const vocabularySize = 60000;
let vocabulary = null;

function makeVocabulary() {
  const random = generator(0x5eed);
  const seen = new Set();
  const words = [];
  while (words.length < vocabularySize) {
    // Common words are short: the rank sets the syllables.
    const syllables = words.length < 50 ? 1 + Math.floor(random() * 2) : 2 + Math.floor(random() * 3);
    let w = '';
    for (let i = 0; i < syllables; ++i) {
      w += onsets[Math.floor(random() * onsets.length)] + vowels[Math.floor(random() * vowels.length)];
      if (i === syllables - 1 || random() < 0.2) w += codas[Math.floor(random() * codas.length)];
    }
    if (w.length < 2 || seen.has(w)) continue;
    seen.add(w);
    words.push(w);
  }
  return words;
}

// The cumulative Zipf weights (s = 1.05) over the ranks, for drawing by binary search.
let cumulative = null;
function zipf() {
  if (cumulative) return cumulative;
  cumulative = new Float64Array(vocabularySize);
  let total = 0;
  for (let r = 0; r < vocabularySize; ++r) cumulative[r] = total += 1 / Math.pow(r + 1, 1.05);
  for (let r = 0; r < vocabularySize; ++r) cumulative[r] /= total;
  return cumulative;
}

function word(random) {
  if (!vocabulary) vocabulary = makeVocabulary();
  const c = zipf();
  const x = random();
  let lo = 0;
  let hi = vocabularySize - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (c[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return vocabulary[lo];
}

// Sentences of 4 to 14 words, the first capitalised, ending in a full stop.
function sentence(random) {
  const n = 4 + Math.floor(random() * 11);
  const words = [];
  for (let i = 0; i < n; ++i) words.push(word(random));
  const s = words.join(' ');
  return s[0].toUpperCase() + s.slice(1) + '.';
}

// An article of about `words` words as lines of at most 38 characters (the reader's column),
// paragraphs between blank lines.
function article(random, words) {
  const lines = [];
  let count = 0;
  while (count < words) {
    let line = '';
    const paragraph = 2 + Math.floor(random() * 4);
    for (let p = 0; p < paragraph; ++p) {
      const s = sentence(random);
      count += s.split(' ').length;
      for (const w of s.split(' ')) {
        if (line && line.length + 1 + w.length > 38) {
          lines.push(line);
          line = w;
        } else {
          line = line ? line + ' ' + w : w;
        }
      }
    }
    if (line) lines.push(line);
    lines.push('');
  }
  return lines;
}

// A title of two to four words.
function title(random) {
  const n = 2 + Math.floor(random() * 3);
  const words = [];
  for (let i = 0; i < n; ++i) words.push(word(random));
  const t = words.join(' ').slice(0, 38);
  return t[0].toUpperCase() + t.slice(1);
}

// Issue `number`'s articles: [{ title, lines }].
function issueTexts(number, articles = 3, words = 350) {
  const random = generator(0x9e3779b9 ^ (number * 2654435761));
  const out = [];
  for (let a = 0; a < articles; ++a) out.push({ title: title(random), lines: article(random, words) });
  return out;
}

module.exports = { issueTexts, word, generator, vocabulary: () => vocabulary || (vocabulary = makeVocabulary()) };
