// The main window's 1280 x 640 canvas: regions in drawing order and the left rail of editing modes.
import * as T from "../logic/tables.js";
import { topButtonRight, cameraColRight } from "../logic/railControls.js";
import { snapRunState } from "../logic/snapshotModel.js";
import { StackButton, STACK_BUTTON_CSS, GutterButtons, LogoPill, LockFlash, PITCH_COLOUR, RHYTHM_COLOUR } from "./LayoutParts.jsx";
import { GlobalRail, BottomLeftBlock, StepMaskPopup, PitchSqueezePopup } from "./GlobalRail.jsx";
import { SnapshotCamera } from "./SnapshotCapture.jsx";
import { SHARED_ANIMATIONS_CSS, endlessPulse } from "./animations.js";
import { ClusterArea } from "./ClusterArea.jsx";
import { StepEditPopups, MinimalHintPanel } from "./StepEditPopups.jsx";
import { HarmonyPage } from "./HarmonyPage.jsx";
import { PresetsBar } from "./PresetsBar.jsx";
import { GuidanceLayer } from "./GuidanceLayer.jsx";

export function SharedAnimations() {
  return <style>{SHARED_ANIMATIONS_CSS}</style>;
}

function BrushedBackground() {
  return (
    <div className="corvane-bg-matte">
      <div className="layer-base" />
      <div className="layer-glow-orange" />
      <div className="layer-glow-pink" />
      <div className="layer-glow-white" />
      <div className="layer-brush" />
      <div className="layer-brush-coarse" />
      <div className="layer-noise" />
      <div className="layer-vignette" />
    </div>
  );
}

function RailHeader({ top, bottom, infoId, spaceAbove }) {
  return (
    <div data-info-id={infoId} style={{ position: "relative", width: 84, height: 42, marginBottom: 4, marginTop: spaceAbove ? 2 : 0, flex: "none" }}>
      <svg width="100%" height="100%" viewBox="0 0 84 54" preserveAspectRatio="none" style={{ position: "absolute", inset: 0, overflow: "visible" }}>
        <path d="M2 2 L82 2 L82 40 L49 40 L42 51 L35 40 L2 40 Z" fill="rgba(8,12,10,0.45)" stroke={RHYTHM_COLOUR} strokeWidth={1.4} vectorEffect="non-scaling-stroke" />
      </svg>
      <div style={{
        position: "absolute", left: 0, right: 0, top: 2, height: 29, display: "flex", flexDirection: "column", alignItems: "center",
        justifyContent: "center", fontSize: 13.5, fontWeight: 700, lineHeight: 1, color: RHYTHM_COLOUR, textShadow: `0 0 6px ${RHYTHM_COLOUR}`,
      }}>
        <span>{top}</span><span>{bottom}</span>
      </div>
    </div>
  );
}

const algoFlash = { animation: endlessPulse("quillAlgoButtonFlash", 1100) };
const stepFlash = { animation: endlessPulse("quillStepButtonFlash", 1100) };

// The info button flashes for as long as hover info is on, which it is from the start.
const INFO_FLASH = endlessPulse("infoFlash", 1100);

function LeftRail({ view }) {
  const { m, ui, us } = view;
  const minimal = !!ui.hideDetails;
  const sel = (on, flash) => (on ? flash : undefined);
  const squeezeOn = ui.leftBtn === "SQZ";
  const maskOn = ui.leftBtn === "STEP";
  const ratchOn = ui.leftBtn === "EDIT" || !!ui.ratchetMode;
  const infoButton = (e) => {
    if (e.shiftKey || e.button === 2) { if (view.startTour) view.startTour(0); return; }
    us.setPopup((v) => !v);
  };
  return (
    <div data-left-rail="" style={{
      width: 100, flex: "none", height: "100%", padding: "10px 10px", display: "flex", flexDirection: "column", alignItems: "center", gap: 6,
      background: `radial-gradient(circle at 100% 0%, rgba(185,124,255,0.10), transparent 40%), linear-gradient(90deg, rgba(232,147,24,0.06), transparent 30%), ${T.DTheme.panel}`,
      borderRight: `1px solid ${T.DTheme.panelEdge}`,
    }}>
      <style>{STACK_BUTTON_CSS}</style>
      <RailHeader top="CLUSTER" bottom="MODS" infoId="algo_mods" />
      <StackButton a="SQWZ" b="NOTES" data-info-id="sqz_notes" accent={PITCH_COLOUR} active={squeezeOn} disabled={minimal}
        style={sel(squeezeOn, algoFlash)} onClick={() => { us.setLeftBtn("SQZ"); us.setPitchSqueezeOpen(true); }} />
      <StackButton a="STEP" b="MASK" data-info-id="step_mask" data-seq-dim="" accent={RHYTHM_COLOUR} active={maskOn} disabled={minimal}
        style={sel(maskOn, algoFlash)} onClick={() => { us.setLeftBtn("STEP"); us.setStepMaskOpen(true); }} />
      <StackButton a="" b="BOOLEANS" data-info-id="link_pair" data-seq-dim="" accent={RHYTHM_COLOUR} active={!!m.linkedMode} disabled={minimal}
        style={{ fontSize: 11, ...sel(!!m.linkedMode, algoFlash) }} onClick={() => view.toggleBooleans && view.toggleBooleans()} />
      <StackButton a="ADD" b="TRIPLETS" data-info-id="add_triplet" data-seq-dim="" accent={RHYTHM_COLOUR} active={!!ui.tripletsActive}
        style={sel(!!ui.tripletsActive, algoFlash)} onClick={() => view.toggleTriplets && view.toggleTriplets()} />
      <RailHeader top="STEP" bottom="MODS" infoId="step_mods" spaceAbove />
      <StackButton a="HOLD" b="STEPS" data-info-id="hold_steps" data-seq-dim="" accent={RHYTHM_COLOUR} active={!!ui.editHoldsActive} disabled={minimal}
        style={sel(!!ui.editHoldsActive, stepFlash)} onClick={() => view.toggleHoldSteps && view.toggleHoldSteps()} />
      <StackButton a="ADD" b="RATCH" data-info-id="add_ratch" data-seq-dim="" accent={RHYTHM_COLOUR} active={ratchOn} disabled={minimal}
        style={sel(ratchOn, stepFlash)} onClick={() => view.toggleRatchetMode && view.toggleRatchetMode()} />
      <div style={{ flex: 1 }} />
      <button
        type="button"
        data-info-id="popup_info"
        data-active={ui.popup ? "1" : "0"}
        title="Hover info  (Shift-click for guided tour)"
        onClick={infoButton}
        onContextMenu={(e) => { e.preventDefault(); if (view.startTour) view.startTour(0); }}
        style={{
          width: 66, height: 66, flex: "none", borderRadius: "50%", border: "2px solid #f5e116", cursor: "pointer", padding: 0,
          fontFamily: "'Space Grotesk', sans-serif", fontSize: 32, fontWeight: 800,
          background: ui.popup ? "#f5e116" : "transparent", color: ui.popup ? "#000" : "#f5e116",
          animation: ui.popup ? INFO_FLASH : "none",
        }}
      >?</button>
    </div>
  );
}

export function MainCanvas({ view }) {
  const { m, ui } = view;
  const accent = (ui.tw && ui.tw.accent) || "#b97cff";
  const run = snapRunState(m.snapSlots, m.snapAutoplay, ui.snapSeqActive);
  const right = topButtonRight(ui.globalCollapsed);
  return (
    <div
      data-quill-scan=""
      data-ready={view.stateReady ? "1" : "0"}
      className={run.snapEngaged ? "snapseq-engaged" : undefined}
      style={{
        position: "relative", width: 1280, height: 640, overflow: "clip", background: T.DTheme.bg,
        color: T.DTheme.ink, fontFamily: "'JetBrains Mono', monospace",
        // The scanlines are one 3 px period tiled up from the bottom edge, as the brushed
        // matte's stripes are (index.html says why).
        backgroundImage: `radial-gradient(circle at 92% 6%, ${accent}22, transparent 40%),`
          + " radial-gradient(circle at 8% 96%, rgba(232,147,24,0.10), transparent 45%),"
          + " linear-gradient(0deg, rgba(255,255,255,0.012) 0 1px, transparent 1px),"
          + ` radial-gradient(circle at 50% 62%, ${accent}14, transparent 50%)`,
        backgroundSize: "auto, auto, 100% 3px, auto",
        backgroundPosition: "0 0, 0 0, 0 100%, 0 0",
      }}
    >
      <BrushedBackground />
      <PresetsBar />
      <SharedAnimations />
      <LockFlash flashKey={ui.lockFlashKey} locked={!!m.locked} />
      <div
        data-main-content=""
        style={{
          position: "absolute", inset: 0, display: "flex", zIndex: 1, transformOrigin: "top center",
          pointerEvents: ui.cofOpen ? "none" : "auto",
          animation: ui.cofOpen
            ? "quillBounceUpOut 600ms cubic-bezier(0.34, 1.56, 0.64, 1) forwards"
            : "quillBounceDownIn 700ms cubic-bezier(0.34, 1.56, 0.64, 1) forwards",
        }}
      >
        <LeftRail view={view} />
        <div data-central="" data-seq-dim="" style={{ position: "relative", flex: 1, height: "100%" }}>
          <div style={{ position: "absolute", left: "50%", top: "50%", width: 600, height: 600, marginLeft: -300, marginTop: -300 }}>
            <ClusterArea view={view} />
          </div>
          {!ui.hideDetails && !ui.cofOpen
            ? <LogoPill expanded={!!ui.logoExpanded} onToggle={() => view.us.setLogoExpanded((v) => !v)} />
            : null}
        </div>
        <GlobalRail view={view} />
      </div>
      <MinimalHintPanel view={view} />
      {ui.cofOpen ? null : <BottomLeftBlock view={view} />}
      {ui.cofOpen ? null : <SnapshotCamera view={view} right={cameraColRight(ui.globalCollapsed)} />}
      {ui.cofOpen ? <HarmonyPage view={view} /> : null}
      {ui.cofOpen ? null : <GutterButtons view={view} right={right} />}
      <StepEditPopups view={view} />
      {ui.stepMaskOpen ? <StepMaskPopup view={view} /> : null}
      {ui.pitchSqueezeOpen ? <PitchSqueezePopup view={view} /> : null}
      <GuidanceLayer view={view} />
    </div>
  );
}
