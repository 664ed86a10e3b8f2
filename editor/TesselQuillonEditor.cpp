#include "TesselQuillonEditor.h"
#include "TesselQuillonProcessor.h"

const juce::Colour TesselQuillonEditor::backgroundColour { (juce::uint8) 0x16, (juce::uint8) 0x14, (juce::uint8) 0x0F };

TesselQuillonEditor::TesselQuillonEditor (TesselQuillonProcessor& p)
    : juce::AudioProcessorEditor (p), sequencerProcessor (p)
{
    setOpaque (true);
    setResizable (true, true);
    setResizeLimits (640, 320, 2560, 1280);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (2.0);
    setSize (1280, 640);
}

void TesselQuillonEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void TesselQuillonEditor::resized() {}
