// Step pads of one cluster, drawn as an octagon with step 0 on the top edge.
import { octagonPadPositions, octagonPath, TAU } from "./octagon.js";

function OctagonSequencer(props) {
  const { size, index, steps, stepRaws, active, accent = "#e89318", shapeColor, playheadColor = "#ff2bd6", mutedSteps, onToggle } = props;
  const s = size;
  const c = s / 2;
  const geo = octagonPadPositions(0.5 * s);
  const colour = shapeColor || accent;
  return (
    <svg width={s} height={s} viewBox={`${-c} ${-c} ${s} ${s}`} data-cluster={index} style={{ overflow: "visible" }}>
      <polygon points={octagonPath(0.42 * s)} fill="none" stroke={colour} strokeOpacity={0.35} strokeWidth={1.5} />
      {geo.pads.map((p, i) => {
        const on = !!(steps && steps[i]);
        const muted = !!(mutedSteps && mutedSteps[i]);
        const raw = stepRaws ? stepRaws[i] : null;
        const fill = on ? (raw != null ? `hsl(${Math.round(300 - raw * 260)}, 85%, 62%)` : accent) : "#2a261d";
        return (
          <g key={i} transform={`translate(${p.x} ${p.y}) rotate(${p.angle})`} opacity={muted ? 0.35 : 1}
            onClick={(e) => onToggle && onToggle(i, e)} style={{ cursor: "pointer" }}>
            <rect data-step={i} data-on={on ? 1 : 0} x={-0.1 * s} y={-0.03 * s} width={0.2 * s} height={0.06 * s}
              rx={0.03 * s} fill={fill}
              stroke={active === i ? playheadColor : "rgba(0,0,0,0.5)"} strokeWidth={active === i ? 3 : 1} />
          </g>
        );
      })}
    </svg>
  );
}

Object.assign(window, { OctagonSequencer, octagonPadPositions, octagonPath, TAU });
