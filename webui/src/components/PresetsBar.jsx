// The presets bar: save the engine's setting under a name, load, rename and delete presets.
// The store is shared with every page of the same storage: each change reads it afresh and the
// bar follows the storage event, so no page overwrites another's presets.
import {
  PRESETS_KEY, readPresets, persistPresets, withSaved, withRenamed, withDeleted, listedPresets,
  sortedPresetNames, presetRecord, presetLoadDocument, presetName,
} from "../logic/presetStore.js";
import { isPresetDocument, markPresetDocument } from "../logic/stateModel.js";

const YELLOW = "#f5e116";
const BAR_BG = "rgba(10,8,18,0.96)";
const SAVE_WAIT_MS = 600;

const PRESETS_CSS = `
@keyframes presetsBarIn { from { opacity: 0; transform: translate(-50%, -12px); } to { opacity: 1; transform: translate(-50%, 0); } }
@keyframes presetsDropIn { from { opacity: 0; transform: translateY(-6px) scale(0.97); } to { opacity: 1; transform: none; } }
`;

function storage() {
  try {
    return window.localStorage || null;
  } catch (e) {
    return null;
  }
}

export function iconBtnStyle(enabled, accent) {
  return {
    width: 24, height: 20, padding: 0, display: "inline-flex", alignItems: "center", justifyContent: "center",
    background: "transparent", border: `1px solid ${accent}aa`, borderRadius: 4, color: enabled ? accent : "#5a5a5a",
    opacity: enabled ? 1 : 0.45, cursor: enabled ? "pointer" : "default", transition: "background 140ms, box-shadow 140ms",
  };
}

const ICONS = {
  save: "M4 3h12l4 4v14H4z M8 3v6h8V3 M8 21v-7h8v7",
  load: "M3 6h6l2 2h10v11H3z",
  rename: "M4 20h4L19 9l-4-4L4 16z M14 6l4 4",
  collapse: "M6 15l6-6 6 6",
  close: "M6 6l12 12 M18 6L6 18",
};
function Icon({ name }) {
  return (
    <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round">
      <path d={ICONS[name]} />
    </svg>
  );
}

// Waits for the engine's next state document (never one a load dispatched), else QuillState.
function captureEngineState() {
  return new Promise((resolve) => {
    let done = false;
    const finish = (doc) => {
      if (done) return;
      done = true;
      window.removeEventListener("quillFullState", onState);
      clearTimeout(timer);
      resolve(doc);
    };
    const onState = (e) => {
      if (isPresetDocument(e.detail) || !e.detail || typeof e.detail !== "object") return;
      finish({ ...e.detail });
    };
    window.addEventListener("quillFullState", onState);
    const timer = setTimeout(() => {
      const s = window.QuillState;
      finish(s && typeof s === "object" && !isPresetDocument(s) ? { ...s } : null);
    }, SAVE_WAIT_MS);
    try { window.QuillBridge.send("requestFullState", {}); } catch (e) { /* the timer answers */ }
  });
}

// One name of the list. A name too long for its row is cut with an ellipsis; hovering it then
// shows the whole name above the row's hint.
function PresetEntry({ name, editMode, onClick }) {
  const [cut, setCut] = React.useState(false);
  const hint = editMode ? "Click to rename" : "Click to load";
  return (
    <button type="button" data-preset-entry={name} title={cut ? `${name}\n${hint}` : hint} onClick={onClick}
      onPointerEnter={(e) => setCut(e.currentTarget.scrollWidth > e.currentTarget.clientWidth)}
      style={{
        flex: 1, minWidth: 0, textAlign: "left", background: "transparent", border: "none", padding: "2px 0",
        fontSize: 11, letterSpacing: "0.06em", color: editMode ? YELLOW : "#dcd5be", cursor: "pointer",
        fontFamily: "inherit", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap",
      }}>{name}</button>
  );
}

export function PresetsBar() {
  const { useState, useEffect, useRef, useMemo } = React;
  const [store, setStore] = useState(() => readPresets(storage()));
  const presets = useMemo(() => listedPresets(store), [store]);
  const [open, setOpen] = useState(false);
  const [loadOpen, setLoadOpen] = useState(false);
  const [name, setName] = useState("");
  const [editMode, setEditMode] = useState(false);
  const [renaming, setRenaming] = useState(null);
  const [failed, setFailed] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    const onStorage = (e) => {
      if (e.key === null || e.key === PRESETS_KEY) setStore(readPresets(storage()));
    };
    window.addEventListener("storage", onStorage);
    return () => { mounted.current = false; window.removeEventListener("storage", onStorage); };
  }, []);

  // Applies one change to the store as it is now; a failed write leaves it and says so.
  const change = (fn) => {
    const r = persistPresets(storage(), fn);
    setStore(r.store);
    setFailed(!r.ok);
    return r.ok;
  };

  const trimmed = presetName(name);
  const save = async () => {
    const n = trimmed;
    if (n === null) return;
    const doc = await captureEngineState();
    if (!doc || !mounted.current) return;
    if (change((st) => withSaved(st, n, presetRecord(doc, Date.now())))) setName("");
  };
  const load = (n) => {
    const rec = presets.get(n);
    if (!rec) return;
    window.dispatchEvent(new CustomEvent("quillFullState", { detail: markPresetDocument(presetLoadDocument(rec)) }));
    setName(n);
    setLoadOpen(false);
  };
  // The field's text lives in a ref as well, so a blur after Escape (or a second commit) finds
  // nothing left to commit.
  const renamingRef = useRef(null);
  const editRename = (r) => { renamingRef.current = r; setRenaming(r); };
  const commitRename = () => {
    const r = renamingRef.current;
    if (!r) return;
    editRename(null);
    change((st) => withRenamed(st, r.oldName, r.value));
  };

  if (!open) {
    return (
      <div style={{
        position: "absolute", left: "50%", top: 4, width: 116, height: 26, transform: "translateX(-50%)", zIndex: 120,
        borderRadius: "0 0 10px 10px", boxShadow: "0 0 0 1px rgba(245,225,22,0.75), 0 0 10px rgba(245,225,22,0.30), 0 0 22px rgba(245,225,22,0.14)",
      }}>
        <div className="corvane-pillow" data-offbeat="" style={{ "--g1": YELLOW, "--g2": "#fff066", "--g3": YELLOW, borderRadius: "0 0 10px 10px" }}>
          <div className="glow" /><div className="body" /><div className="refl" /><div className="sheen" /><div className="rim" /><div className="pearl" />
          <button type="button" title="Open presets bar" data-presets-open="" onClick={() => setOpen(true)}
            style={{
              position: "absolute", inset: 1, borderRadius: "0 0 9px 9px", border: "none", background: BAR_BG, color: YELLOW,
              fontSize: 10, fontWeight: 700, letterSpacing: "0.22em", textShadow: "0 0 6px rgba(245,225,22,0.55)", cursor: "pointer",
              fontFamily: "'JetBrains Mono', monospace",
            }}>{"PRESETS \u25be"}</button>
        </div>
      </div>
    );
  }

  const names = sortedPresetNames(presets);
  const any = names.length > 0;
  const notice = [failed && "not saved", !store.readable && "stored presets could not be read"].filter(Boolean).join(" \u00b7 ");
  return (
    <div data-presets-bar="" style={{
      position: "absolute", left: "50%", top: 0, width: "min(700px, 86%)", transform: "translateX(-50%)", zIndex: 120,
      background: BAR_BG, borderLeft: `1px solid ${YELLOW}aa`, borderRight: `1px solid ${YELLOW}aa`, borderBottom: `1.5px solid ${YELLOW}`,
      borderRadius: "0 0 12px 12px", boxShadow: "0 8px 24px rgba(0,0,0,0.6), 0 0 14px rgba(245,225,22,0.12)", color: "#cfc6b0",
      animation: "presetsBarIn 220ms cubic-bezier(0.34, 1.56, 0.64, 1)", padding: "6px 12px", boxSizing: "border-box",
      fontFamily: "'JetBrains Mono', monospace",
    }}>
      <style>{PRESETS_CSS}</style>
      <div style={{ display: "flex", alignItems: "center", gap: 8 }}>
        <span style={{ fontSize: 9, fontWeight: 700, letterSpacing: "0.22em", color: YELLOW }}>PRESETS</span>
        <input data-preset-name="" value={name} placeholder={"patch name\u2026"}
          onChange={(e) => { setName(e.target.value); setFailed(false); }}
          onKeyDown={(e) => { if (e.key === "Enter") save(); }}
          style={{
            width: 180, height: 20, boxSizing: "border-box", background: "rgba(0,0,0,0.55)", border: `1px solid ${YELLOW}66`,
            color: "#fff", fontSize: 10, padding: "0 6px", fontFamily: "inherit", outline: "none",
          }} />
        <button type="button" title="Save current state" data-preset-save="" disabled={trimmed === null}
          style={iconBtnStyle(trimmed !== null, YELLOW)} onClick={save}><Icon name="save" /></button>
        <div style={{ position: "relative" }}>
          <button type="button" title="Load preset" data-preset-load="" disabled={!any}
            style={iconBtnStyle(any, YELLOW)} onClick={() => setLoadOpen((o) => !o)}><Icon name="load" /></button>
          {loadOpen && any ? (
            <div data-preset-list="" style={{
              position: "absolute", left: 0, top: 24, minWidth: 240, maxWidth: 360, maxHeight: 320, overflowY: "auto", zIndex: 130,
              background: BAR_BG, border: `1px solid ${YELLOW}aa`, borderRadius: 6, animation: "presetsDropIn 180ms ease-out",
            }}>
              {names.map((n) => (
                <div key={n} style={{ display: "flex", alignItems: "center", gap: 6, padding: "4px 8px", borderBottom: `1px solid ${YELLOW}22` }}>
                  {renaming && renaming.oldName === n ? (
                    <input data-preset-rename="" autoFocus value={renaming.value}
                      onChange={(e) => editRename({ oldName: n, value: e.target.value })}
                      onKeyDown={(e) => {
                        if (e.key === "Enter") commitRename();
                        else if (e.key === "Escape") editRename(null);
                      }}
                      onBlur={commitRename}
                      style={{ flex: 1, minWidth: 0, fontSize: 11, color: "#fff", background: "rgba(0,0,0,0.55)", border: `1px solid ${YELLOW}`, fontFamily: "inherit" }} />
                  ) : (
                    <PresetEntry name={n} editMode={editMode} onClick={() => (editMode ? editRename({ oldName: n, value: n }) : load(n))} />
                  )}
                  <button type="button" title="Delete preset" data-preset-delete={n}
                    onClick={() => change((st) => withDeleted(st, n))}
                    style={{
                      width: 20, height: 20, flex: "none", padding: 0, display: "inline-flex", alignItems: "center", justifyContent: "center",
                      color: "#ff8d8d", background: "rgba(255,56,80,0.18)", border: "1px solid #c33d3d", borderRadius: 4, cursor: "pointer",
                    }}><Icon name="close" /></button>
                </div>
              ))}
            </div>
          ) : null}
        </div>
        <button type="button" data-preset-rename-mode="" title={editMode ? "Exit rename mode" : "Toggle rename mode (click a preset to rename)"}
          onClick={() => { setEditMode((v) => !v); editRename(null); }}
          style={{ ...iconBtnStyle(true, YELLOW), ...(editMode ? { background: `${YELLOW}33`, boxShadow: `0 0 8px ${YELLOW}88` } : {}) }}>
          <Icon name="rename" />
        </button>
        {notice ? <span data-preset-notice="" style={{ fontSize: 10, color: "#ff8d8d", letterSpacing: "0.1em" }}>{notice}</span> : null}
        <div style={{ flex: 1 }} />
        <button type="button" title="Collapse" data-preset-collapse="" style={iconBtnStyle(true, YELLOW)}
          onClick={() => { setOpen(false); setLoadOpen(false); setEditMode(false); editRename(null); }}><Icon name="collapse" /></button>
      </div>
    </div>
  );
}

