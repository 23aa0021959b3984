// Hosts made up for comparing the URL library with the reference implementation: the same seed
// gives the same hosts. IDNA-heavy hosts mix what UTS #46 treats specially (case, full-width and
// compatibility forms, ignored and disallowed code points, joiners and viramas, marks, right-to-left
// letters and digits, Hangul, sharp s and final sigma, the other full stops, "xn--" labels valid and
// not); new-script hosts are mostly code points assigned since Unicode 14.

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { URL } from 'whatwg-url';

const here = dirname(fileURLToPath(import.meta.url));
const derivedAge = join(here, '../../data/unicode/DerivedAge.txt');

function random(seed) {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state / 0x100000000;
  };
}

function range(first, last) {
  const result = [];
  for (let c = first; c <= last; ++c) result.push(c);
  return result;
}

const special = [
  ...range(0x41, 0x5a), ...range(0x61, 0x7a), ...range(0x30, 0x39), 0x2d, 0x5f,
  ...range(0xff21, 0xff3a), ...range(0xff41, 0xff5a), 0xff0e, 0x3002, 0xff61, 0xff0f,
  0xdf, 0x1e9e, 0x3c2, 0x3a3, 0x3c3, 0xfb01, 0x210c, 0x2163, 0x24b6, 0x2488, 0x2474, 0x3392, 0x1d400,
  0xad, 0x200b, 0x2060, 0xfe00, 0x034f, 0x180b, 0x200c, 0x200d,
  0x915, 0x937, 0x94d, 0x93c, 0xcd, 0xd4d, 0x1039,
  ...range(0x300, 0x36f), 0x1ab0, 0x20d0, 0x5b0, 0x64b, 0x670,
  ...range(0x5d0, 0x5ea), ...range(0x620, 0x64a), 0x6cc, 0x6c1, 0x710, 0x712, 0x7ca, 0x840,
  ...range(0x660, 0x669), ...range(0x6f0, 0x6f9), 0xa872, 0xa840, 0x1820, 0x1807,
  0x1100, 0x1161, 0x11a8, 0xac00, 0xd7a3, 0x3131, 0x4e00, 0x9fff, 0x3400, 0x20000,
  0x1f600, 0x2603, 0xfffd, 0xfdd0, 0xfffe, 0xe000, 0x10fffd, 0xe0001, 0x378, 0x10a0, 0x4c0,
  0xe9, 0xc5, 0x212b, 0x1e09, 0x958, 0x1d15e, 0xf900, 0x2f800, 0x3d2, 0x3d3,
  0x391, 0x3b1, 0x410, 0x430, 0xe01, 0xe48, 0x10d0, 0x1200, 0x13a0, 0xab70,
];

let newCodePoints;
// Every code point assigned in Unicode 15.0 or later, by DerivedAge.txt.
function codePointsSince14() {
  if (newCodePoints) return newCodePoints;
  newCodePoints = [];
  for (const line of readFileSync(derivedAge, 'utf8').split('\n')) {
    const match = /^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\d+)\.\d+/.exec(line);
    if (!match || Number(match[3]) < 15) continue;
    for (let c = parseInt(match[1], 16); c <= parseInt(match[2] ?? match[1], 16); ++c) {
      if (c < 0xd800 || c > 0xdfff) newCodePoints.push(c);
    }
  }
  return newCodePoints;
}

function label(next, pool, length) {
  let text = '';
  for (let i = 0; i < length; ++i) text += String.fromCodePoint(pool[Math.floor(next() * pool.length)]);
  return text;
}

// A label in its Punycode form, as the reference writes it, now and then in capitals or cut short.
function punycodeLabel(next, pool) {
  let ascii;
  try {
    ascii = new URL(`https://${label(next, pool, 1 + Math.floor(next() * 6))}/`).hostname;
  } catch {
    return `xn--${label(next, special.slice(26, 62), 1 + Math.floor(next() * 8))}`;
  }
  if (!ascii.startsWith('xn--')) return `xn--${ascii}`;
  const roll = next();
  if (roll < 0.2) return ascii.toUpperCase();
  if (roll < 0.35) return ascii.slice(0, -1);
  return ascii;
}

function host(next, pool) {
  const labels = [];
  const count = 1 + Math.floor(next() * 3);
  for (let i = 0; i < count; ++i) {
    labels.push(next() < 0.12 ? punycodeLabel(next, pool) : label(next, pool, 1 + Math.floor(next() * 10)));
  }
  if (next() < 0.5) labels.push(['com', 'de', 'example', 'xn--p1ai', '世界'][Math.floor(next() * 5)]);
  return labels.join(next() < 0.9 ? '.' : '\u3002');
}

export function generateHosts({ idnaHeavy, newScripts, seed = 46 }) {
  const next = random(seed);
  const hosts = [];
  for (let i = 0; i < idnaHeavy; ++i) hosts.push(host(next, special));
  const since14 = codePointsSince14();
  for (let i = 0; i < newScripts; ++i) {
    // Mostly new code points, with some of the special ones around them.
    const pool = next() < 0.8 ? since14 : [...since14.slice(0, 2000), ...special];
    hosts.push(host(next, pool));
  }
  return hosts;
}

// The host the reference makes of one, or "failure".
export function referenceHostname(host) {
  try {
    return new URL(`https://${host}/`).hostname;
  } catch {
    return 'failure';
  }
}
