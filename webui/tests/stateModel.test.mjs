import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  defaultMirror, initialLastSent, settleLastSentWithoutEngine, pushChanges, applyDocument, encodeUiBlob,
  parseUiBlob, velAmountFromKnob, velKnobFromAmount, blankPreview,
} from '../src/logic/stateModel.js';

const EM = '\u2014';

// Records setter calls as [name, ...args].
function recorder() {
  const calls = [];
  const E = new Proxy({}, { get: (_, name) => (...args) => calls.push([name, ...args]) });
  return { E, calls, names: () => calls.map((c) => c[0]) };
}
const count = (names, n) => names.filter((x) => x === n).length;

// A state document as the engine writes it, with every table in place.
function engineDoc(over = {}) {
  const z32 = () => new Array(32).fill(0);
  return {
    v: 2,
    scale: 'DORIAN', key: 'E', divMult: 4, locked: 0, midiOutMode: 5,
    slots: [0, 1, 2, 3].map((i) => ({ density: 0.1 * (i + 1), spread: 0.3, bias: 0.2, loop: 0.7, mode: ['GRIDS', 'EUCLID', 'TURING', 'NIBBLER'][i], speedIdx: i, deg: 'IV', inv: '+1' })),
    manualOverrides: z32(), restSteps: z32(), detPitch: new Array(32).fill(-1), detGate: new Array(32).fill(-1),
    maskPulses: 3, maskLength: 8, maskRotate: 1, seqOffset: -2, globalNoteLen: 70, pitchSqzHi: 0.25, pitchSqzLo: 0,
    holdCount: new Array(32).fill(1), holdMuted: z32(),
    ratchetCount: new Array(32).fill(1), ratchetShape: new Array(32).fill(0.5), ratchetDecay: z32(),
    linkedMode: 1, pairOps: [1, 2, 3], seqLength: 24, slotStart: [0, 1, 2, 3], slotEnd: [7, 6, 5, 4],
    snapHas: [0, 0, 0, 0], snapActive: [0, 0, 1, 0], snapVelPulses: [6, 6, 6, 6], snapVelLength: [8, 8, 8, 8],
    snapVelRotate: [5, 5, 5, 5], snapVelAmount: [0.75, 0.75, 0.75, 0.75], snapRepeats: [4, 4, 4, 4], snapOffset: [0, 0, 0, 0],
    snapAutoplay: 0,
    ...over,
  };
}

function applyEngine(doc, m, last) {
  const r = applyDocument(doc, m);
  Object.assign(last, r.synced);
  if (r.syncedBlob !== undefined) last.uiBlob = r.syncedBlob;
  return { ...m, ...r.patch };
}

test('an applied engine document is not sent back', () => {
  for (const doc of [engineDoc(), engineDoc({ snapAutoplay: 1, locked: 1, midiOutMode: 17, detPitch: new Array(32).fill(0.25) })]) {
    let m = defaultMirror();
    const last = initialLastSent(m);
    m = applyEngine(doc, m, last);
    const rec = recorder();
    pushChanges(m, last, rec.E);
    assert.deepEqual(rec.calls, []);
    // A second, identical document changes nothing either.
    m = applyEngine(JSON.parse(JSON.stringify(doc)), m, last);
    pushChanges(m, last, rec.E);
    assert.deepEqual(rec.calls, []);
  }
});

test('a user edit after an apply sends its whole group and nothing else', () => {
  let m = defaultMirror();
  const last = initialLastSent(m);
  m = applyEngine(engineDoc(), m, last);
  const cases = [
    { edit: (x) => ({ restSteps: x.restSteps.map((r, c) => r.map((v, s) => (c === 2 && s === 5 ? 1 : v))) }), name: 'setRest', n: 32,
      check: (calls) => assert.deepEqual(calls.find((c) => c[1] === 2 && c[2] === 5), ['setRest', 2, 5, 1]) },
    { edit: (x) => ({ paramsRaw: x.paramsRaw.map((p, i) => (i === 1 ? { ...p, density: 0.9 } : p)) }), name: 'setSlotParam', n: 16,
      check: (calls) => {
        assert.deepEqual(calls[4], ['setSlotParam', 1, 'density', 0.9]);
        assert.deepEqual(calls.slice(0, 4).map((c) => c[2]), ['density', 'spread', 'bias', 'loop']);
      } },
    { edit: () => ({ scale: 'LYDIAN' }), name: 'setScale', n: 1, check: (calls) => assert.deepEqual(calls[0], ['setScale', 'LYDIAN']) },
    { edit: () => ({ musicKey: 'A' }), name: 'setKey', n: 1,
      check: (calls) => assert.deepEqual(calls.map((c) => c[0]), ['setSlotChord', 'setSlotChord', 'setSlotChord', 'setSlotChord', 'setKey']) },
    { edit: () => ({ midiOutMode: 'OFF' }), name: 'setMidiOut', n: 1, check: (calls) => assert.deepEqual(calls[0], ['setMidiOut', 17]) },
    { edit: () => ({ sqzHigh: 40 }), name: 'setSqzHi', n: 1, check: (calls) => assert.deepEqual(calls[0], ['setSqzHi', 0.4]) },
    { edit: () => ({ pairOps: ['SUB', 'OR', 'bogus'] }), name: 'setPairOp', n: 3,
      check: (calls) => assert.deepEqual(calls.map((c) => c[2]), [3, 2, 0]) },
    { edit: () => ({ velAmount: 0.5 }), name: 'setSnapVelAmount', n: 4,
      check: (calls) => {
        assert.equal(calls.length, 8);
        assert.ok(Math.abs(calls[1][2] - 0.2722) < 1e-4);
      } },
    { edit: (x) => ({ ratchets: { '0-3': { count: 3, timing: 0, decay: 25 } } }), name: 'setStepRatchet', n: 32,
      check: (calls) => {
        assert.deepEqual(calls[3], ['setStepRatchet', 0, 3, 3, 0, 0.25]);
        assert.deepEqual(calls[0], ['setStepRatchet', 0, 0, 1, 0.5, 0]);
      } },
    { edit: (x) => ({ detRaws: x.detRaws.map((r, c) => r.map((v, s) => (c === 0 && s === 0 ? 0 : v))) }), name: 'setDetPitch', n: 32,
      check: (calls) => { assert.deepEqual(calls[0], ['setDetPitch', 0, 0, 0]); assert.deepEqual(calls[1], ['setDetPitch', 0, 1, -1]); } },
  ];
  for (const c of cases) {
    const rec = recorder();
    const edited = { ...m, ...c.edit(m) };
    const lastCopy = { ...last };
    pushChanges(edited, lastCopy, rec.E);
    assert.equal(count(rec.names(), c.name), c.n, c.name);
    c.check(rec.calls);
    // Sent once: the same state again sends nothing.
    const again = recorder();
    pushChanges(edited, lastCopy, again.E);
    assert.deepEqual(again.calls, [], c.name);
  }
});

test('groups go out in their fixed order', () => {
  const m = defaultMirror();
  const last = initialLastSent(m);
  const edited = { ...m, snapAutoplay: true, locked: true, scale: 'BLUES', speeds: [0, 0, 0, 0] };
  const rec = recorder();
  pushChanges(edited, last, rec.E);
  const order = [...new Set(rec.names())];
  assert.deepEqual(order, ['setSlotSpeed', 'setScale', 'setLocked', 'setSnapAutoplay']);
});

test('ready without any state document: defaults are not pushed, later edits are', () => {
  const m = defaultMirror();
  const last = initialLastSent(m);
  settleLastSentWithoutEngine(last, m);
  const rec = recorder();
  pushChanges(m, last, rec.E);
  assert.deepEqual(rec.calls, []);
  assert.equal(last.uiBlob, encodeUiBlob(m.snapSlots));
  pushChanges({ ...m, divMult: 5 }, last, rec.E);
  assert.deepEqual(rec.calls, [['setDivMult', 5]]);
});

test('an edit made before the fallback still goes out when the page becomes ready', () => {
  const m = defaultMirror();
  const last = initialLastSent(m);
  const edited = { ...m, seqLength: 12 };
  settleLastSentWithoutEngine(last, m);
  const rec = recorder();
  pushChanges(edited, last, rec.E);
  assert.deepEqual(rec.calls, [['setSeqLength', 12]]);
});

test('a preset document is pushed where it differs from what was sent', () => {
  let m = defaultMirror();
  const last = initialLastSent(m);
  m = applyEngine(engineDoc(), m, last);
  const r = applyDocument(engineDoc({ scale: 'BLUES', seqLength: 8 }), m);
  const rec = recorder();
  pushChanges({ ...m, ...r.patch }, last, rec.E);
  assert.deepEqual(rec.calls, [['setScale', 'BLUES'], ['setSeqLength', 8]]);
});

test('apply conversions of single values and tables', () => {
  const m0 = defaultMirror();
  const doc = engineDoc({
    midiOutMode: 0,
    detPitch: [-1, 0, 0.5, -0.2, 'x', null, ...new Array(26).fill(-1)],
    pairOps: [5, -1, 2],
    holdCount: [0, 3, 12, -2, ...new Array(28).fill(1)],
    holdMuted: [0, 1, true, 0, ...new Array(28).fill(0)],
    ratchetCount: [1, 3, 3, 0, 9, ...new Array(27).fill(1)],
    ratchetShape: [0.5, 0, 'x', 0.5, 2, ...new Array(27).fill(0.5)],
    ratchetDecay: [0, 0.25, null, 0, 1.5, ...new Array(27).fill(0)],
    pitchSqzHi: 0.333, seqLength: 40.7, slotStart: [-3, 2.9, null], slotEnd: [9, null, 3],
    snapVelLength: [0], snapRepeats: [0, 20, 3.5], snapOffset: [-1, 17, 3],
  });
  const { patch: p } = applyDocument(doc, m0);
  assert.equal(p.midiOutMode, 'AUTO');
  assert.equal(applyDocument(engineDoc({ midiOutMode: 17 }), m0).patch.midiOutMode, 'OFF');
  assert.equal(applyDocument(engineDoc({ midiOutMode: 5 }), m0).patch.midiOutMode, 5);
  assert.deepEqual(p.detRaws[0].slice(0, 6), [null, 0, 0.5, null, null, 0]);
  assert.deepEqual(p.pairOps, ['SUB', 'XOR', 'OR']);
  assert.deepEqual(p.stepHolds[0].slice(0, 4), [{ count: 1, muted: 0 }, { count: 3, muted: 1 }, { count: 8, muted: 1 }, { count: 1, muted: 0 }]);
  assert.deepEqual(p.ratchets, {
    '0-1': { count: 3, timing: 0, decay: 25 },
    '0-2': { count: 3, timing: 0.5, decay: 0 },
    '0-4': { count: 8, timing: 1, decay: 100 },
  });
  assert.equal(p.sqzHigh, 33);
  assert.equal(p.seqLength, 32);
  assert.deepEqual(p.slotStart, [0, 2, 0, 0]);
  assert.deepEqual(p.slotEnd, [7, 7, 3, 7]);
  assert.equal(p.velLength, 8);
  assert.deepEqual(p.snapRepeats, [4, 16, 3, 4]);
  assert.deepEqual(p.snapOffset, [0, 16, 3, 0]);
  assert.equal(p.snapActive, 2);
  assert.equal(p.linkedMode, true);
  assert.equal(p.locked, false);
  assert.deepEqual(p.chordSlots, ['IV/3', 'IV/3', 'IV/3', 'IV/3']);
  assert.deepEqual(p.clusterModeIdx, [3, 0, 1, 2]);
  assert.deepEqual(p.speeds, [0, 1, 2, 3]);
});

test('apply keeps page values for keys that are missing or of the wrong kind', () => {
  const m0 = { ...defaultMirror(), snapActive: 3, seqLength: 9 };
  const doc = {
    slots: [{ mode: 'euclid' }, 'junk'], scale: 7, key: null, divMult: '4', seqLength: '12',
    holdCount: new Array(32).fill(2), // without holdMuted: ignored
    snapActive: [0, 0, 0, 0], snapVelPulses: [],
  };
  const { patch: p, synced } = applyDocument(doc, m0);
  assert.deepEqual(p.paramsRaw[0], { density: 0.5, spread: 0.62, bias: -0.14, loop: 0.5 });
  assert.equal(p.clusterModeIdx[0], 0);
  assert.deepEqual(p.clusterModeIdx.slice(2), m0.clusterModeIdx.slice(2), 'entries beyond the array stay');
  assert.deepEqual(p.chordSlots[1], 'I');
  for (const k of ['scale', 'musicKey', 'divMult', 'seqLength', 'stepHolds', 'snapActive', 'velPulses', 'locked'])
    assert.ok(!(k in p), k);
  assert.ok(!('scale' in synced) && !('stepHolds' in synced));
  for (const bad of [null, undefined, {}, { slots: {} }, [], 'text'])
    assert.deepEqual(applyDocument(bad, m0), { patch: {}, synced: {}, syncedBlob: undefined, ready: true });
});

test('velocity knob and amount are inverse curves', () => {
  const cases = [[0.9, 0.9], [0, 0], [0.75, 0.75], [1, 1]];
  for (const [amount, knob] of cases) assert.ok(Math.abs(velKnobFromAmount(amount) - knob) < 1e-12, String(amount));
  assert.ok(Math.abs(velKnobFromAmount(velAmountFromKnob(0.5)) - 0.5) < 1e-12);
  assert.ok(Math.abs(velAmountFromKnob(0.5) - 0.2722) < 1e-4);
  assert.equal(velKnobFromAmount('x'), 0.7);
  assert.equal(velKnobFromAmount(undefined), 0.7);
  assert.equal(velAmountFromKnob(2), 1);
});

test('previews from snapHas and uiBlob', () => {
  const stored = [{ on: true, pitch: 3, length: 2 }];
  const blob = JSON.stringify({ v: 1, slots: [null, stored, null, null] });
  const current = [[{ on: true, pitch: 9, length: 1 }], null, null, null];
  const m0 = { ...defaultMirror(), snapSlots: current };
  const r = applyDocument(engineDoc({ snapHas: [1, 1, 1, 0], uiBlob: blob }), m0);
  assert.equal(r.patch.snapSlots[0], current[0], 'keeps its own preview');
  assert.deepEqual(r.patch.snapSlots[1], stored, 'takes the stored preview');
  assert.deepEqual(r.patch.snapSlots[2], blankPreview(), 'a placeholder otherwise');
  assert.equal(r.patch.snapSlots[3], null);
  assert.equal(r.syncedBlob, encodeUiBlob([null, stored, null, null]), 'the engine holds its own text');
  for (const bad of ['{nope', JSON.stringify({ v: 1, slots: 3 }), ''])
    assert.deepEqual(applyDocument(engineDoc({ snapHas: [0, 1, 0, 0], uiBlob: bad }), defaultMirror()).patch.snapSlots[1], blankPreview());
});

test('preview text format', () => {
  const text = encodeUiBlob([null, [{ length: 2, pitch: 4.7, on: 1 }], null, null]);
  assert.equal(text, '{"v":1,"slots":[null,[{"on":true,"pitch":4,"length":2}],null,null]}');
  assert.deepEqual(parseUiBlob(text)[1], [{ on: true, pitch: 4, length: 2 }]);
  assert.equal(parseUiBlob('nope'), null);
});

test('a saved preset is read within the setters\' ranges; what cannot be read keeps the current value', () => {
  const rows = (value, at = 0) => { const a = new Array(32).fill(value === 0 ? 1 : 0); a[at] = value; return a; };
  const slot0 = (over) => ({ slots: [{ ...engineDoc().slots[0], ...over }, ...engineDoc().slots.slice(1)] });
  const cases = [
    // record fields, the events the load sends (besides the slot group's own 28)
    ['scale 3,000 characters long', { scale: 'X'.repeat(3000) }, []],
    ['scale not a text', { scale: 12 }, []],
    ['scale empty', { scale: '' }, []],
    ['key too long', { key: 'C'.repeat(65) }, []],
    ['divMult 1e9', { divMult: 1e9 }, [['setDivMult', 6]]],
    ['divMult negative, fractional', { divMult: -2.5 }, [['setDivMult', 0]]],
    ['divMult a text', { divMult: '2' }, []],
    ['midiOutMode 99', { midiOutMode: 99 }, [['setMidiOut', 17]]],
    ['globalNoteLen -50', { globalNoteLen: -50 }, [['setGlobalNoteLen', 0]]],
    ['globalNoteLen 500.7', { globalNoteLen: 500.7 }, [['setGlobalNoteLen', 100]]],
    ['globalNoteLen null', { globalNoteLen: null }, []],
    ['pitchSqzHi 1e9', { pitchSqzHi: 1e9 }, [['setSqzHi', 1]]],
    ['pitchSqzLo -3', { pitchSqzLo: -3 }, []], // 0 is what the page already sent
    ['seqOffset 40', { seqOffset: 40 }, [['setSeqOffset', 16]]],
    ['seqOffset -40', { seqOffset: -40 }, [['setSeqOffset', -16]]],
    ['seqLength 1e9', { seqLength: 1e9 }, [['setSeqLength', 32]]],
    ['step mask beyond its length', { maskPulses: 40, maskLength: 99, maskRotate: -1 }, [['setStepMask', 16, 16, 15]]],
    ['step mask pulses above the length', { maskPulses: 12, maskLength: 3, maskRotate: 7 }, [['setStepMask', 3, 3, 1]]],
    ['step mask length a text', { maskLength: 'eight', maskPulses: 2 }, [['setStepMask', 2, 8, 1]]],
  ];
  for (const [name, fields, want] of cases) {
    let m = defaultMirror();
    const last = initialLastSent(m);
    m = applyEngine(engineDoc(), m, last);
    const r = applyDocument(engineDoc(fields), m, { preset: true });
    const rec = recorder();
    pushChanges({ ...m, ...r.patch }, last, rec.E);
    const slotEvents = new Set(['setSlotParam', 'setSlotMode', 'setSlotSpeed', 'setSlotChord']);
    assert.deepEqual(rec.calls.filter((c) => !slotEvents.has(c[0])), want, name);
  }

  // Slot fields and table cells, read one by one into the page state.
  let m = defaultMirror();
  m = applyEngine(engineDoc({ restSteps: rows(1, 5), detPitch: rows(0.5, 2), slotEnd: [7, 6, 5, 4] }), m, initialLastSent(m));
  const tables = [
    ['density 1e9', slot0({ density: 1e9 }), (p) => p.paramsRaw[0].density, 1],
    ['bias -7', slot0({ bias: -7 }), (p) => p.paramsRaw[0].bias, -1],
    ['spread a text', slot0({ spread: '0.9' }), (p) => p.paramsRaw[0].spread, 0.3],
    ['speedIdx 99', slot0({ speedIdx: 99 }), (p) => p.speeds[0], 6],
    ['speedIdx missing', slot0({ speedIdx: undefined }), (p) => p.speeds[0], 0],
    ['mode unknown', slot0({ mode: 'WARP' }), (p) => p.clusterModeIdx[0], m.clusterModeIdx[0]],
    ['degree too long', slot0({ deg: 'I'.repeat(5000) }), (p) => p.chordSlots[0], m.chordSlots[0]],
    ['rest cell a text', { restSteps: rows('x', 5) }, (p) => p.restSteps[0][5], 1],
    ['rest cell 7', { restSteps: rows(7, 3) }, (p) => p.restSteps[0][3], 1],
    ['fixed pitch 9', { detPitch: rows(9, 4) }, (p) => p.detRaws[0][4], 1],
    ['fixed pitch a text', { detPitch: rows('x', 2) }, (p) => p.detRaws[0][2], 0.5],
    ['hold count 1e9', { holdCount: rows(1e9, 6) }, (p) => p.stepHolds[0][6].count, 8],
    ['ratchet count 1e9', { ratchetCount: rows(1e9, 1), ratchetShape: rows(5, 1), ratchetDecay: rows(-1, 1) }, (p) => p.ratchets['0-1'], { count: 8, timing: 1, decay: 0 }],
    ['pair op 9', { pairOps: [9, 'x', -4] }, (p) => p.pairOps, ['SUB', 'OR', 'XOR']],
    ['range end 30 and a text', { slotStart: [0, 1, 2, 3], slotEnd: [30, 'x', 5, 4] }, (p) => p.slotEnd, [7, 6, 5, 4]],
    ['velocity mask far out', { snapVelPulses: [99], snapVelLength: [-4], snapVelRotate: ['x'], snapVelAmount: [9] }, (p) => [p.velPulses, p.velLength, p.velRotate, p.velAmount], [16, 1, m.velRotate, 1]],
    ['repeats and offsets far out', { snapRepeats: [99, -1, 'x', 2], snapOffset: [99, -1, null, 2] }, (p) => [p.snapRepeats, p.snapOffset], [[16, 1, 4, 2], [16, 0, 0, 2]]],
  ];
  for (const [name, fields, read, want] of tables) {
    const { patch } = applyDocument(engineDoc({ restSteps: rows(1, 5), detPitch: rows(0.5, 2), ...fields }), m, { preset: true });
    assert.deepEqual(read({ ...m, ...patch }), want, name);
  }
});
