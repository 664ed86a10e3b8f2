import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyClusterRecord, pasteClusterPatch } from '../src/logic/clusterClipboard.js';
import { defaultMirror } from '../src/logic/stateModel.js';

const ui = () => ({ slotInversions: [0, 1, 0, 0], tripletBits: [[0, 0], [1, 0], [0, 0], [0, 0]] });

test('copy takes one cluster whole; paste writes it into another, ratchets re-keyed', () => {
    const m = defaultMirror();
    m.chordSlots = ['I', 'IV/3', null, 'V'];
    m.speeds = [1, 2, 3, 4];
    m.clusterModeIdx = [0, 3, 1, 2];
    m.restSteps = m.restSteps.map((r, c) => r.map((v, s) => (c === 1 && s === 2 ? 1 : 0)));
    m.ratchets = { '1-4': { count: 3, timing: 0, decay: 25 }, '2-1': { count: 2, timing: 0.5, decay: 0 } };
    m.slotStart = [0, 2, 0, 0];
    const clip = copyClusterRecord(m, ui(), 1);
    m.restSteps[1][2] = 0; // later edits do not reach the copy
    assert.equal(clip.restSteps[2], 1);
    assert.deepEqual(clip.ratchets, { 4: { count: 3, timing: 0, decay: 25 } });
    const { mirror, page } = pasteClusterPatch(m, ui(), clip, 2);
    assert.equal(mirror.clusterModeIdx[2], 3);
    assert.equal(mirror.chordSlots[2], 'IV/3');
    assert.equal(page.slotInversions[2], 1);
    assert.deepEqual(mirror.ratchets, { '1-4': m.ratchets['1-4'], '2-4': { count: 3, timing: 0, decay: 25 } });
    assert.equal(mirror.restSteps[2][2], 1);
    assert.equal(mirror.slotStart[2], 2);
    assert.deepEqual(page.tripletBits[2], [1, 0]);
    assert.equal(mirror.speeds, undefined, 'the rate stays');
    // A source without a chord leaves the target's chord and inversion.
    const empty = pasteClusterPatch(m, ui(), copyClusterRecord(m, ui(), 2), 3);
    assert.equal(empty.mirror.chordSlots, undefined);
    assert.equal(empty.page.slotInversions, undefined);
});
