#pragma once
// The plug-in editor. For now it shows only the page's background colour.

#include <juce_audio_processors/juce_audio_processors.h>

class TesselQuillonProcessor;

class TesselQuillonEditor : public juce::AudioProcessorEditor
{
public:
    explicit TesselQuillonEditor (TesselQuillonProcessor& processor);
    ~TesselQuillonEditor() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static const juce::Colour backgroundColour;

private:
    TesselQuillonProcessor& sequencerProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselQuillonEditor)
};
