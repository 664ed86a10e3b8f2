// The main view: owns the page state, keeps it in step with the engine and
// draws either the main canvas or, in the snapshot window, the snapshot tree.
// Published as the page global VariantD and built into compiled/VariantD.js: the
// names index.html and the resource provider load it by, which stay as they are.
import { computeSteps } from "../logic/algo.js";
import * as T from "../logic/tables.js";
import { noteFromRaw, formatNote, euclidMask, muteMask8 } from "../logic/notes.js";
import {
  defaultMirror, initialLastSent, settleLastSentWithoutEngine, pushChanges, applyDocument,
  encodeUiBlob, isPresetDocument, markPresetDocument, ratchetKey,
} from "../logic/stateModel.js";
import {
  computeAlgoSteps, copySteps, displayPatterns, effectiveRaws, effectiveGates, clusterActiveSteps,
  pairIdxOf, partnerOf,
} from "../logic/pipeline.js";
import { usePadEditing } from "./padEditing.js";
import { playheadStore, useCycleCounter } from "../logic/playheadStore.js";
import { createDrawWhenSeen } from "../logic/pageVisibility.js";
import { isCell } from "../logic/ranges.js";
import { MainCanvas } from "./MainCanvas.jsx";
import { SnapshotView } from "./SnapshotPanel.jsx";
import { isFilledChord } from "../logic/harmony.js";
import { useHarmonyState } from "./harmonyState.js";

const READY_FALLBACK_MS = 2000;
const PREVIEW_SEND_DELAY_MS = 400;
const PENDING_SNAP_MS = 10000;
const PROG_PULSE_MS = 1600;

if (!window.TesselAlgo) window.TesselAlgo = { computeSteps };

const engine = () => window.QuillEngine || null;

// Page-only state: never sent, never stored; every load starts here.
function defaultPageState() {
  return {
    tw: window.__quillTweaks || {},
    grid: "16th",
    prog: T.PROG_LIST[0],
    progBeingChanged: false,
    globalCollapsed: false,
    harmonyTop: 150,
    snapCamTop: 248,
    hideDetails: false,
    stepMaskOpen: false,
    pitchSqueezeOpen: false,
    leftBtn: null,
    logoExpanded: false,
    lockFlashKey: 0,
    diceFlashKey: 0,
    tripletsActive: false,
    tripletBits: [[0, 0], [0, 0], [0, 0], [0, 0]],
    lastChosenModeIdx: 2,
    editHoldsActive: false,
    ratchetMode: false,
    editRange: false,
    holdEdit: null,
    holdPos: { x: 0, y: 0 },
    ratchetEdit: null,
    ratchetPos: { x: 0, y: 0 },
    rangeDrag: null,
    erasing: false,
    boolFlashKey: 0,
    cofOpen: false,
    cofKey: "C",
    cofSelChord: null,
    harmonyOctShift: 0,
    slotInversions: [0, 0, 0, 0],
    chordDurIdx: [2, 2, 2, 2],
    chordSeqActive: -1,
    chordSeqHostPlaying: !!(window.QuillTransport && window.QuillTransport.playing),
    snapMode: "PLAY",
    snapViewScale: 1,
    pendingSnap: false,
    snapSeqActive: false,
    clusterClipboard: null,
    snapSlotClipboard: null,
    chordSlotClipboard: null,
    pasteFlash: { kind: "", index: -1, key: 0 },
    popup: true,
    hoverInfo: null,
    // guided tour and workflow tour
    tourActive: false,
    tourStep: 0,
    quickstartActive: false,
    quickstartStep: 0,
  };
}

const cap = (k) => "set" + k[0].toUpperCase() + k.slice(1);

// One state object per group, with a named setter per key (setParamsRaw, setScale, ...)
// that accepts a value or an updater, like a useState setter.
function useStateGroup(init) {
  const { useState, useMemo } = React;
  const [state, setState] = useState(init);
  const setters = useMemo(() => {
    const out = {};
    for (const k of Object.keys(state)) {
      out[cap(k)] = (v) => setState((cur) => {
        const next = typeof v === "function" ? v(cur[k]) : v;
        return Object.is(next, cur[k]) ? cur : { ...cur, [k]: next };
      });
    }
    return out;
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
  return [state, setState, setters];
}

function VariantD() {
  // React is read when rendering, never at load, so this script publishes its globals even
  // when the library failed to load.
  const { useState, useEffect, useRef, useMemo, useCallback } = React;
  const [m, setMirror, ms] = useStateGroup(() => defaultMirror(window.QuillState));
  const [ui, , us] = useStateGroup(defaultPageState);
  const [stateReady, setStateReady] = useState(false);
  const [transport, setTransport] = useState(() => {
    const t = window.QuillTransport || {};
    return { playing: !!t.playing, bpm: t.bpm ? t.bpm : 120 };
  });
  const [livePattern, setLivePattern] = useState(() => window.QuillPattern || null);
  const [drawWhenSeen] = useState(createDrawWhenSeen);
  const [lockedSnapshot, setLockedSnapshot] = useState(null);
  const [overriddenGlobals, setOverriddenGlobals] = useState(() => new Set());
  // Moves with every engine document, whose apply may change what counts as sent.
  const [syncGen, setSyncGen] = useState(0);

  const seqOverrideChord = ui.chordSeqHostPlaying && ui.chordSeqActive >= 0 && isFilledChord(m.chordSlots[ui.chordSeqActive])
    ? m.chordSlots[ui.chordSeqActive] : null;
  const extraRef = useRef(null);
  extraRef.current = { seqOverrideChord };

  const lastSent = useRef(null);
  if (lastSent.current === null) lastSent.current = initialLastSent(m, extraRef.current);
  const readyRef = useRef(false);
  const defaultsRef = useRef(m);
  const previewTimer = useRef(null);
  // Only the snapshot window captures previews, so only it writes them to the engine;
  // the main view would otherwise overwrite a fresh capture with placeholders.
  const writesPreviews = !!window.__QUILL_SNAPSHOT_VIEW;

  const becomeReady = useCallback(() => {
    readyRef.current = true;
    setStateReady(true);
  }, []);

  const applyDoc = useCallback((doc, fromEngine) => {
    setMirror((cur) => {
      const r = applyDocument(doc, cur, fromEngine ? extraRef.current : { ...extraRef.current, preset: true });
      if (fromEngine) {
        Object.assign(lastSent.current, r.synced);
        if (r.syncedBlob !== undefined) lastSent.current.uiBlob = r.syncedBlob;
      }
      return Object.keys(r.patch).length ? { ...cur, ...r.patch } : cur;
    });
    if (fromEngine) setSyncGen((g) => g + 1);
    becomeReady();
  }, [setMirror, becomeReady]);

  // Engine synchronisation at mount.
  useEffect(() => {
    const onFullState = (e) => applyDoc(e.detail, !isPresetDocument(e.detail));
    window.addEventListener("quillFullState", onFullState);
    if (window.QuillState) applyDoc(window.QuillState, true);
    else window.QuillBridge && window.QuillBridge.send("requestFullState", {});
    const fallback = setTimeout(() => {
      if (readyRef.current) return;
      settleLastSentWithoutEngine(lastSent.current, defaultsRef.current);
      becomeReady();
    }, READY_FALLBACK_MS);
    return () => {
      window.removeEventListener("quillFullState", onFullState);
      clearTimeout(fallback);
      clearTimeout(previewTimer.current);
    };
  }, [applyDoc, becomeReady]);

  useEffect(() => {
    // The engine repeats an unchanged transport every few seconds: that renders nothing.
    const onTransport = (e) => {
      const d = e.detail || {};
      setTransport((cur) => {
        const next = {
          bpm: typeof d.bpm === "number" ? d.bpm : cur.bpm,
          playing: typeof d.playing === "boolean" ? d.playing : cur.playing,
        };
        return Object.is(next.bpm, cur.bpm) && next.playing === cur.playing ? cur : next;
      });
    };
    // The engine's pattern is only drawn (and captured by a click): a hidden page keeps the
    // latest and draws it when it shows again.
    const onPattern = (e) => {
      const cells = e.detail == null ? null : e.detail;
      drawWhenSeen("pattern", () => setLivePattern(cells));
    };
    const onTweak = (e) => us.setTw(e.detail || {});
    window.addEventListener("quillTransport", onTransport);
    const disconnectPlayhead = playheadStore.connect(window);
    window.addEventListener("quillPattern", onPattern);
    window.addEventListener("quillTweakChange", onTweak);
    return () => {
      window.removeEventListener("quillTransport", onTransport);
      disconnectPlayhead();
      window.removeEventListener("quillPattern", onPattern);
      window.removeEventListener("quillTweakChange", onTweak);
    };
  }, [us]);

  // Push effects: every group whose value differs from the one last sent goes out, in order.
  useEffect(() => {
    const E = engine();
    if (!stateReady || !E) return;
    pushChanges(m, lastSent.current, E, extraRef.current);
  }, [m, stateReady, seqOverrideChord]);

  // Preview text, sent once the edits have paused.
  const blobText = useMemo(() => encodeUiBlob(m.snapSlots), [m.snapSlots]);
  useEffect(() => {
    if (!stateReady || !writesPreviews || !engine()) return;
    clearTimeout(previewTimer.current);
    previewTimer.current = null;
    if (blobText === lastSent.current.uiBlob) return;
    previewTimer.current = setTimeout(() => {
      previewTimer.current = null;
      lastSent.current.uiBlob = blobText;
      try { engine().setUiBlob(blobText); } catch (e) { /* counts as sent */ }
    }, PREVIEW_SEND_DELAY_MS);
  }, [blobText, syncGen, stateReady, writesPreviews]);

  // Live override of global controls while snapshots play.
  useEffect(() => {
    if (!m.snapAutoplay) setOverriddenGlobals((cur) => (cur.size ? new Set() : cur));
  }, [m.snapAutoplay]);
  const grabGlobal = useCallback((name) => {
    if (!m.snapAutoplay) return;
    const E = engine();
    if (E) E.setGlobalOverride(name, 1);
    setOverriddenGlobals((cur) => (cur.has(name) ? cur : new Set(cur).add(name)));
  }, [m.snapAutoplay]);
  const liveGlow = (name) => (overriddenGlobals.has(name)
    ? { boxShadow: "inset 3px 0 0 #3aff8a, 0 0 9px rgba(58,255,138,0.28)", borderRadius: 3, transition: "box-shadow 220ms ease" }
    : { boxShadow: "none", transition: "box-shadow 220ms ease" });
  const pin = (grabName, setter) => (v) => { grabGlobal(grabName); setter(v); };
  const pinScale = pin("scale", ms.setScale);
  const pinMusicKey = pin("key", ms.setMusicKey);
  const pinProg = pin("prog", us.setProg);
  const pinSqzHigh = pin("sqzHi", ms.setSqzHigh);
  const pinSqzLow = pin("sqzLo", ms.setSqzLow);

  const userSnapRecall = (index) => { const E = engine(); if (E) E.snapRecall(index); };

  const setClusterParam = useCallback((cluster, key, value) => {
    ms.setParamsRaw((cur) => cur.map((p, i) => (i === cluster ? { ...p, [key]: value } : p)));
  }, [ms]);
  const toggleRestAt = useCallback((cluster, step) => {
    if (!isCell(cluster, step)) return;
    ms.setRestSteps((cur) => cur.map((row, c) => (c === cluster ? row.map((v, s) => (s === step ? (v ? 0 : 1) : v)) : row)));
  }, [ms]);
  // A rested step is un-rested, otherwise its manual override flips.
  const togglePad = useCallback((cluster, step) => {
    if (!isCell(cluster, step)) return;
    if (m.restSteps[cluster][step]) { toggleRestAt(cluster, step); return; }
    ms.setManualOverrides((cur) => cur.map((row, c) => (c === cluster ? row.map((v, s) => (s === step ? (v ? 0 : 1) : v)) : row)));
  }, [m.restSteps, ms, toggleRestAt]);

  // Progression fill when the chosen progression changes (the start value is already in place).
  const firstProg = useRef(true);
  useEffect(() => {
    if (firstProg.current) { firstProg.current = false; return; }
    const tokens = T.progressionTokens(ui.prog);
    if (tokens) ms.setChordSlots(tokens);
  }, [ui.prog, ms]);

  // The page's own cycle counter; the playhead itself never re-renders this component.
  const unlockTick = useCycleCounter(m.locked);

  const algoSteps = useMemo(
    () => computeAlgoSteps(window.TesselAlgo, m.clusterModeIdx, m.paramsRaw, unlockTick),
    [m.clusterModeIdx, m.paramsRaw, m.locked, unlockTick], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const prevLocked = useRef(m.locked);
  useEffect(() => {
    if (m.locked && !prevLocked.current) setLockedSnapshot(copySteps(algoSteps));
    if (!m.locked && prevLocked.current) setLockedSnapshot(null);
    prevLocked.current = m.locked;
  }, [m.locked, algoSteps]);
  const displayedAlgoSteps = m.locked && lockedSnapshot ? lockedSnapshot : algoSteps;
  const patterns = useMemo(() => displayPatterns(displayedAlgoSteps, m),
    [displayedAlgoSteps, m.linkedMode, m.pairOps, m.manualOverrides, m.restSteps, m.stepHolds]); // eslint-disable-line react-hooks/exhaustive-deps
  const raws = useMemo(() => effectiveRaws(algoSteps, m.detRaws), [algoSteps, m.detRaws]);
  const gates = useMemo(() => effectiveGates(m.detGates, m.globalNoteLen), [m.detGates, m.globalNoteLen]);
  const stepNoteFromRaw = useCallback((cluster, raw) => noteFromRaw(raw, {
    scale: m.scale,
    chord: ui.cofSelChord || m.chordSlots[cluster],
    musicKey: m.musicKey,
    extraOctaves: ui.cofSelChord ? ui.harmonyOctShift : 0,
    sqzHigh: m.sqzHigh,
    sqzLow: m.sqzLow,
  }), [m.scale, m.chordSlots, m.musicKey, m.sqzHigh, m.sqzLow, ui.cofSelChord, ui.harmonyOctShift]);
  const stepLabels = useMemo(() => raws.map((row, c) => row.map((raw) => {
    const n = stepNoteFromRaw(c, raw);
    return formatNote(n.midi, n.cents);
  })), [raws, stepNoteFromRaw]);
  const mask = useMemo(() => euclidMask(m.maskPulses, m.maskLength, m.maskRotate), [m.maskPulses, m.maskLength, m.maskRotate]);
  const muted8 = useMemo(() => muteMask8(mask), [mask]);
  const slotRates = m.speeds.map((i) => (T.SPEED_VALUES[i] !== undefined ? T.SPEED_VALUES[i] : 1));
  const effectiveBpm = transport.bpm * (T.DIVMULT_VALUES[m.divMult] !== undefined ? T.DIVMULT_VALUES[m.divMult] : 1);

  // Layout: the snapshot window's record, the camera's armed cue, LOCK and the PROGRESSION pulse.
  const pendingSnapTimer = useRef(null);
  const progPulseTimer = useRef(null);
  useEffect(() => () => { clearTimeout(pendingSnapTimer.current); clearTimeout(progPulseTimer.current); }, []);
  // The record follows only events that really went out, so it never claims a window that was not asked for.
  const openSnapSeq = useCallback(() => {
    if (window.QuillBridge && window.QuillBridge.send("popOutSnapshot", {})) us.setSnapSeqActive(true);
  }, [us]);
  const closeSnapSeq = useCallback(() => {
    if (window.QuillBridge && window.QuillBridge.send("closeSnapshot", {})) us.setSnapSeqActive(false);
  }, [us]);
  const armPendingSnap = useCallback(() => {
    us.setPendingSnap(true);
    clearTimeout(pendingSnapTimer.current);
    pendingSnapTimer.current = setTimeout(() => us.setPendingSnap(false), PENDING_SNAP_MS);
    openSnapSeq();
  }, [us, openSnapSeq]);
  useEffect(() => {
    const onClosed = () => us.setSnapSeqActive(false);
    window.addEventListener("quillSnapshotWindowClosed", onClosed);
    return () => window.removeEventListener("quillSnapshotWindowClosed", onClosed);
  }, [us]);
  const toggleLock = useCallback(() => {
    ms.setLocked((v) => !v);
    us.setLockFlashKey((k) => k + 1);
  }, [ms, us]);
  const flashProgPulse = useCallback(() => {
    us.setProgBeingChanged(true);
    clearTimeout(progPulseTimer.current);
    progPulseTimer.current = setTimeout(() => us.setProgBeingChanged(false), PROG_PULSE_MS);
  }, [us]);

  // Step pads and cluster panels: pad clicks per edit mode, popups, erase, drags, panel edits.
  const padEditing = usePadEditing({ m, ms, ui, us, effectiveRaws: raws, effectiveGates: gates });

  // Harmony page, chord sequencer, clipboards, randomize and tours.
  const harmony = useHarmonyState({ m, ms, ui, us });

  const view = {
    m, ms, ui, us, stateReady, transport, effectiveBpm, livePattern, unlockTick, algoSteps,
    displayedAlgoSteps, patterns, effectiveRaws: raws, effectiveGates: gates, stepLabels, euclidMask: mask,
    muteMask8: muted8, slotRates, overriddenGlobals, grabGlobal, liveGlow, pinScale, pinMusicKey, pinProg,
    pinSqzHigh, pinSqzLow, userSnapRecall, setClusterParam, toggleRestAt, togglePad, stepNoteFromRaw,
    clusterActiveSteps: (i) => clusterActiveSteps(m.seqLength, i), ratchetKey, pairIdxOf, partnerOf,
    markPresetDocument,
    ...padEditing, seqOverrideChord,
    openSnapSeq, closeSnapSeq, armPendingSnap, toggleLock, flashProgPulse,
    ...harmony,
  };

  if (window.__QUILL_SNAPSHOT_VIEW) return <SnapshotView view={view} />;
  return <MainCanvas view={view} />;
}

Object.assign(window, {
  VariantD,
  DTheme: T.DTheme,
  MODE_CYCLE: T.MODE_CYCLE,
  SCALES_CENTS: T.SCALES_CENTS,
  SCALE_BRIGHTNESS: T.SCALE_BRIGHTNESS,
  SCALE_PCS: T.SCALE_PCS,
  PROG_LIST: T.PROG_LIST,
  CHORD_PROGRESSIONS: T.CHORD_PROGRESSIONS,
  PAIR_OPS: T.PAIR_OPS,
  parseChordToken: T.parseChordToken,
  composeChordToken: T.composeChordToken,
  applyBoolOp: T.applyBoolOp,
  formatNote,
});
