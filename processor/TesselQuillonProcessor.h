#pragma once
// The audio processor of both deliverables: a thin shell that declares the buses,
// hands every block to the sequencer core, saves and restores the setting and runs
// the snapshot autoplay on a timer.

#include <juce_audio_processors/juce_audio_processors.h>

#include "SequencerCore.h"
#include "platform/HelperPool.h"

#include <atomic>
#include <cstdint>

class TesselQuillonProcessor : public juce::AudioProcessor,
                               private juce::Timer
{
public:
    TesselQuillonProcessor();
    ~TesselQuillonProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Performance counters, taken by the performance log with atomic exchanges.
    std::atomic<int64_t> engineNs { 0 };
    std::atomic<int64_t> totalNs { 0 };
    std::atomic<int64_t> blockCount { 0 };
    std::atomic<int64_t> sampleCount { 0 };

    SequencerCore core;
    double sampleRate = 44100.0;

private:
    void timerCallback() override;

    // While this instance lives, the next editor window may find its web view helper started.
    TesselPlatform::HelperPool::Keeper webViewHelpers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselQuillonProcessor)
};
