import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseChordToken, composeChordToken, progressionTokens, applyBoolOp } from '../src/logic/tables.js';
import { noteFromRaw, formatNote, euclidMask, muteMask8, playedMask } from '../src/logic/notes.js';

const EM = '\u2014';

test('parseChordToken splits degree, octave suffix and root', () => {
  const cases = [
    ['vii\u00b0/-5', 'D', { deg: 'vii\u00b0', inv: '-2', root: 'C#' }],
    ['V7', 'C', { deg: 'V7', inv: EM, root: 'G' }], // found through the stripped degree
    ['I', 'H', { deg: 'I', inv: EM, root: 'C' }], // key outside the root list
    ['VI/3', 'A', { deg: 'VI', inv: '+1', root: 'F#' }],
    ['III/7', 'C', { deg: 'III', inv: '+3', root: 'E' }],
    ['IV/-7', 'B', { deg: 'IV', inv: '-3', root: 'E' }],
    ['ii/4', 'C', { deg: 'ii', inv: EM, root: 'D' }], // unknown suffix
    ['Am', 'E', { deg: 'Am', inv: EM, root: 'E' }], // a chord name is no degree: 0 semitones
    ['constructor', 'C', { deg: 'constructor', inv: EM, root: 'C' }],
    ['', 'C', { deg: EM, inv: EM, root: EM }],
    [null, 'C', { deg: EM, inv: EM, root: EM }],
  ];
  for (const [token, key, want] of cases) assert.deepEqual(parseChordToken(token, key), want, `${token} in ${key}`);
  assert.deepEqual(parseChordToken('V'), { deg: 'V', inv: EM, root: 'G' }, 'key defaults to C');
});

test('composeChordToken is the inverse of the octave suffix', () => {
  const labels = [[EM, ''], ['+1', '/3'], ['+2', '/5'], ['+3', '/7'], ['-1', '/-3'], ['-2', '/-5'], ['-3', '/-7'], ['+4', '']];
  for (const [inv, suffix] of labels) {
    const token = composeChordToken('VI', inv);
    assert.equal(token, 'VI' + suffix, inv);
    if (suffix) assert.equal(parseChordToken(token).inv, inv);
  }
  assert.deepEqual(progressionTokens('i-VI-VII-i'), ['I', 'VI', 'VII', 'I/3']);
  assert.deepEqual(progressionTokens('tritone-i'), ['I', 'IV', 'I/3', 'IV/-3']);
  assert.equal(progressionTokens('nope'), null);
});

test('note of a pitch value', () => {
  const base = { scale: 'MAJOR', chord: 'I', musicKey: 'C' };
  const cases = [
    [0, base, 48, 0],
    [0.5, base, 65, 0], // slot 10 of 21: degree 3, octave 1
    [0.999, base, 83, 0],
    [0.5, { ...base, sqzHigh: 100, sqzLow: 100 }, 60, 0],
    [0, { ...base, sqzHigh: 100, sqzLow: 100, musicKey: 'D' }, 62, 0],
    [0, { ...base, sqzLow: 50 }, 54, 0], // C3 halfway toward C4
    [0.999, { ...base, sqzHigh: 50 }, 72, -50], // B5 halfway toward C4: 8300 -> 7150
    [0, { ...base, chord: 'V/3' }, 67, 0], // degree 4 and one octave up
    [0, { ...base, chord: 'I', extraOctaves: -1 }, 36, 0],
    [0, { ...base, scale: 'NOT A SCALE' }, 48, 0],
    [1 / 21, { ...base, scale: 'NTRL PHRY' }, 49, -10],
    [0, { ...base, chord: 'vii\u00b0' }, 59, 0], // the degree wraps inside the octave
    [0.2, { ...base, chord: 'vii\u00b0' }, 53, 0],
  ];
  for (const [raw, ctx, midi, cents] of cases) {
    const n = noteFromRaw(raw, ctx);
    assert.equal(n.midi, midi, `${raw} ${JSON.stringify(ctx)}`);
    assert.ok(Math.abs(n.cents - cents) < 1e-9, `cents ${n.cents} for ${raw} ${JSON.stringify(ctx)}`);
  }
});

test('note labels', () => {
  const cases = [
    [60, 0, 'C4'], [80, 4, 'G#5'], [80, -4.9, 'G#5'], [60, 27, 'C4+27\u00a2'], [60, -27, 'C4-27\u00a2'],
    [60, 5, 'C4+5\u00a2'], [0, -50, 'C-1-50\u00a2'], [127, 0, 'G9'], [61, 12.4, 'C#4+12\u00a2'],
  ];
  for (const [midi, cents, label] of cases) assert.equal(formatNote(midi, cents), label);
});

test('step mask pulses, rotation and projection onto 8 steps', () => {
  const bits = (a) => a.map(Number).join('');
  const cases = [
    [3, 8, 0, '10100100'],
    [3, 8, 2, '00101001'],
    [3, 8, 10, '00101001'],
    [3, 8, -1, '01001001'],
    [0, 8, 2, '00000000'],
    [9, 8, 0, '11111111'],
    [1, 0, 0, '1'],
    [2, 3, 1, '011'],
  ];
  for (const [p, l, r, want] of cases) assert.equal(bits(euclidMask(p, l, r)), want, `${p}/${l}/${r}`);
  assert.equal(bits(muteMask8(euclidMask(1, 3, 0))), '10010010');
});

test('a mask shows what plays: pulses up to the length, rotation modulo the length', () => {
  const bits = (a) => a.map(Number).join('');
  const cases = [
    // pulses, length, rotate as the page holds them; pulses/length/rotate shown; dots
    [1, 4, 6, '1/4/2', '0010'],       // LENGTH lowered from 8 below ROTATE
    [5, 3, 6, '3/3/0', '111'],        // below PULSES and ROTATE
    [1, 4, 5, '1/4/1', '0100'],
    [3, 1, 5, '1/1/0', '1'],          // the shortest mask
    [0, 1, 0, '0/1/0', '0'],
    [5, 16, 6, '5/16/6', '0010001001001001'],
    [2, 5, -1, '2/5/4', '01001'],     // a negative rotation from a document
    [5, 16, -3, '5/16/13', '1001001001000100'],
    [3, 8, -17, '3/8/7', '01001001'],
    [20, 40, 99, '16/16/3', '1111111111111111'],
    [-2, 0, 2, '0/1/0', '0'],
    [2.9, 8.7, 3.5, '2/8/3', '00010001'],   // whole numbers, cut toward zero
    ['x', undefined, NaN, '0/1/0', '0'],
  ];
  for (const [p, l, r, shown, dots] of cases) {
    const m = playedMask(p, l, r);
    assert.equal(`${m.pulses}/${m.length}/${m.rotate}`, shown, `${p}/${l}/${r}`);
    assert.equal(bits(euclidMask(p, l, r)), dots, `dots of ${p}/${l}/${r}`);
  }
});

test('a mask\'s readouts are what the engine\'s setter stores, and the dots agree with them', () => {
  // The engine's setter: length 1..16, pulses 0..length, rotation by the remainder with the sign of the dividend.
  const stored = (p, l, r) => {
    const L = l <= 0 ? 1 : Math.min(l, 16);
    const P = p < 0 ? 0 : Math.min(p, L);
    return { pulses: P, length: L, rotate: ((r % L) + L) % L };
  };
  const bits = (a) => a.map(Number).join('');
  for (let l = -1; l <= 17; l++) {
    for (let p = -1; p <= 18; p++) {
      for (let r = -20; r <= 20; r++) {
        const m = playedMask(p, l, r);
        assert.deepEqual(m, stored(p, l, r), `${p}/${l}/${r}`);
        // What the next state document brings back reads the same.
        assert.deepEqual(playedMask(m.pulses, m.length, m.rotate), m);
        const dots = euclidMask(p, l, r);
        assert.equal(dots.length, m.length);
        assert.equal(dots.filter(Boolean).length, m.pulses, `lit dots of ${p}/${l}/${r}`);
        const unrotated = bits(euclidMask(m.pulses, m.length, 0));
        assert.equal(bits(dots), unrotated.slice(m.length - m.rotate) + unrotated.slice(0, m.length - m.rotate));
      }
    }
  }
});

test('pair operations', () => {
  const table = { XOR: '0110', AND: '0001', OR: '0111', SUB: '0010', other: '0110' };
  for (const [op, want] of Object.entries(table)) {
    const got = [[0, 0], [0, 1], [1, 0], [1, 1]].map(([a, b]) => applyBoolOp(a, b, op)).join('');
    assert.equal(got, want, op);
  }
  assert.equal(applyBoolOp('x', null, 'AND'), 0);
  assert.equal(applyBoolOp(2, 0, 'OR'), 1);
});
