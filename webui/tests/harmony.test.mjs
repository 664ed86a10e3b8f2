import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
    wheelCells, scaleDegree, scalePcs, triadInScale, suggestionsFor, chordSeqSlotAt, filledChordSlots, barMs,
    chordTokenFromDrop, applyInversion, isFilledChord, keyFromWheelChord, chordRootAndQuality, NOTES_5THS, RELATIVE_MIN, DIMINISHED,
} from '../src/logic/harmony.js';
import { applyDocument, defaultMirror, initialLastSent, pushChanges } from '../src/logic/stateModel.js';

const cell = (cells, chord) => cells.find((c) => c.chord === chord);

test('wheel tables run clockwise by fifths with the relative minors and diminished chords inside', () => {
    assert.equal(NOTES_5THS.length, 12);
    assert.deepEqual([NOTES_5THS[0], NOTES_5THS[1], NOTES_5THS[11]], ['C', 'G', 'F']);
    assert.deepEqual([RELATIVE_MIN[0], RELATIVE_MIN[9]], ['Am', 'Cm']);
    assert.deepEqual([DIMINISHED[0], DIMINISHED[11]], ['B\u00b0', 'E\u00b0']);
    assert.equal(keyFromWheelChord('Am'), 'A');
    assert.equal(keyFromWheelChord('F#\u00b0'), 'F#');
});

test('scale membership wraps below the tonic (key G holds C) and names the degrees', () => {
    const g = wheelCells('MAJOR', 'G');
    const rows = [
        // chord, in scale, numeral
        ['C', true, 'IV'], ['G', true, 'I'], ['D', true, 'V'], ['F', false, ''], ['Am', true, 'ii'],
        ['Em', true, 'vi'], ['F#\u00b0', true, 'vii\u00b0'], ['Cm', false, ''], ['B\u00b0', false, ''],
    ];
    for (const [chord, inScale, numeral] of rows) {
        const c = cell(g, chord);
        assert.equal(c.inScale, inScale, chord);
        assert.equal(c.numeral, numeral, chord);
    }
    assert.equal(scaleDegree(0, 7, scalePcs('MAJOR')), 3, 'C in G major is degree 4 (index 3)');
    assert.equal(scaleDegree(1, 7, scalePcs('MAJOR')), -1);
    assert.equal(cell(g, 'C').fill, '#f7f7b9');
    assert.equal(g.filter((c) => c.inScale).length, 7);
});

test('scales without a pitch-class set leave every cell dark and offer nothing', () => {
    for (const scale of ['BOHLEN-PIERCE', 'CARLOS ALPHA', 'NO SUCH SCALE', 'constructor']) {
        const cells = wheelCells(scale, 'C');
        assert.ok(cells.every((c) => !c.inScale && c.numeral === ''), scale);
        assert.deepEqual(suggestionsFor('C', scale, 'C').chips, [], scale);
    }
    // A microtonal scale with a nearest set still has in-scale cells.
    assert.ok(wheelCells('NTRL PHRY', 'D').some((c) => c.inScale));
    assert.equal(triadInScale(-1, 'maj', 0, scalePcs('MAJOR')), false);
});

test('suggestions follow the degree table, by wheel order and ring', () => {
    const s = suggestionsFor('C', 'MAJOR', 'C');
    assert.equal(s.numeral, 'I');
    assert.deepEqual(s.chips.map((c) => c.chord), ['F', 'G', 'Am', 'Dm']);
    assert.deepEqual(s.chips.map((c) => c.numeral), ['IV', 'V', 'vi', 'ii']);
    // In G, C is the fourth degree: 5, 1, 2, 7 follow.
    assert.deepEqual(suggestionsFor('C', 'MAJOR', 'G').chips.map((c) => c.chord), ['D', 'G', 'Am', 'F#\u00b0']);
    // A roman degree takes its root from the key: V in G is D.
    const v = suggestionsFor('V', 'MAJOR', 'G');
    assert.equal(v.root, 2);
    assert.equal(v.numeral, 'V');
    assert.deepEqual(v.chips.map((c) => c.chord), ['G', 'Em', 'C']);
    assert.deepEqual(suggestionsFor('vi/3', 'MAJOR', 'C').chips.map((c) => c.chord), ['Dm', 'F', 'G', 'Em']);
    // Unknown roots give nothing instead of B.
    for (const t of ['\u2014', null, '', 'Xyz']) assert.deepEqual(suggestionsFor(t, 'MAJOR', 'C').chips, [], String(t));
    assert.deepEqual(suggestionsFor('I', 'MAJOR', 'H').chips, []);
    assert.deepEqual(suggestionsFor('C#m', 'MAJOR', 'C').chips, [], 'a root off the scale: nothing');
    assert.deepEqual(chordRootAndQuality('vii\u00b0', 'C'), { root: 11, quality: 'dim' });
});

test('chordSeqSlotAt walks the filled slots by bars and wraps', () => {
    const filled = filledChordSlots(['I', 'IV', 'V', 'vi'], [0, 2, 2, 2]); // 4, 1, 1, 1 bars
    assert.equal(barMs(120), 2000);
    assert.equal(barMs(10), 12000, 'tempo floor 20');
    const rows = [[0, 0], [7999, 0], [8000, 1], [9999, 1], [10000, 2], [12000, 3], [13999, 3], [14000, 0], [22000, 1]];
    for (const [ms, slot] of rows) assert.equal(chordSeqSlotAt(filled, ms, 120), slot, `${ms} ms`);
    const gaps = filledChordSlots([null, 'IV', '\u2014', 'V'], [2, 3, 2, 4]); // 0.5 and 0.25 bars
    assert.deepEqual(gaps.map((f) => f.slot), [1, 3]);
    assert.equal(chordSeqSlotAt(gaps, 999, 120), 1);
    assert.equal(chordSeqSlotAt(gaps, 1000, 120), 3);
    assert.equal(chordSeqSlotAt(gaps, 1500, 120), 1);
    assert.equal(chordSeqSlotAt([], 5000, 120), -1);
});

test('a drop accepts only a trimmed, short chord token', () => {
    const rows = [
        ['Am', 'Am'], [' F#\u00b0 ', 'F#\u00b0'], ['vii\u00b0', 'vii\u00b0'], ['IV/3', 'IV/3'], ['C/-5', 'C/-5'], ['VI', 'VI'],
        ['', null], ['   ', null], ['H', null], ['C/4', null], ['C/', null], ['<b>C</b>', null], ['javascript:alert(1)', null],
        ['constructor', null], ['__proto__', null], ['I'.repeat(13), null], ['Am\nC', null], [42, null], [null, null],
    ];
    for (const [text, want] of rows) assert.equal(chordTokenFromDrop(text), want, JSON.stringify(text));
});

test('inversion buttons replace the octave suffix', () => {
    assert.equal(applyInversion('I/-3', 0), 'I');
    assert.equal(applyInversion('I', 1), 'I/3');
    assert.equal(applyInversion('Am/3', 2), 'Am/5');
    assert.equal(applyInversion('C#\u00b0/7', 1), 'C#\u00b0/3');
});

test('an empty slot stays empty through the engine', () => {
    assert.equal(isFilledChord('\u2014'), false);
    assert.equal(isFilledChord('\u2014/3'), false);
    assert.equal(isFilledChord(null), false);
    assert.equal(isFilledChord('I'), true);
    const m = { ...defaultMirror(), chordSlots: ['I', null, 'V', null] };
    const sent = [];
    const E = new Proxy({}, { get: (_, name) => (...args) => sent.push([name, ...args]) });
    const last = initialLastSent(defaultMirror());
    pushChanges(m, last, E);
    const chords = sent.filter((e) => e[0] === 'setSlotChord').map((e) => e.slice(1));
    assert.deepEqual(chords, [[0, 'I', '\u2014'], [1, '\u2014', '\u2014'], [2, 'V', '\u2014'], [3, '\u2014', '\u2014']]);
    const doc = { slots: chords.map(([, deg, inv]) => ({ deg, inv })) };
    const r = applyDocument(doc, m);
    assert.deepEqual(r.patch.chordSlots, ['I', null, 'V', null]);
    assert.equal(r.synced.chords, last.chords, 'the read-back equals what was sent');
});

test('a document of the playing chord keeps the slots while the sequencer plays', () => {
    const m = { ...defaultMirror(), musicKey: 'C', chordSlots: ['I', 'IV/3', 'V', 'vi'] };
    const all = (deg, inv = '\u2014') => ({ slots: [0, 1, 2, 3].map(() => ({ deg, inv })) });
    const rows = [
        // document, playing chord, kept
        [all('IV', '+1'), 'IV/3', true],
        [all('I'), 'IV/3', true], // sent just before the sequencer moved on
        [all('IV', '+1'), null, false], // not playing: the engine's chords hold
        [all('ii'), 'IV/3', false], // a chord of no slot: a new setting
        [{ slots: [{ deg: 'IV', inv: '+1' }, { deg: 'IV', inv: '+1' }, { deg: 'I' }, { deg: 'IV', inv: '+1' }] }, 'IV/3', false],
    ];
    for (const [doc, playing, kept] of rows) {
        const r = applyDocument(doc, m, { seqOverrideChord: playing });
        if (kept) assert.equal(r.patch.chordSlots, m.chordSlots, JSON.stringify(doc.slots[0]));
        else assert.notDeepEqual(r.patch.chordSlots, m.chordSlots, JSON.stringify(doc.slots));
    }
});
