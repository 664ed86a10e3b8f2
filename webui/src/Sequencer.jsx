// Octagon step pads (filled in by a later change); published as page globals.
function OctagonSequencer() {
  return null;
}

window.OctagonSequencer = OctagonSequencer;
