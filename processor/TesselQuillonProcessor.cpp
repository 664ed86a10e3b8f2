/*
 * An audio plugin shell that offers a mono or stereo output, takes and produces MIDI and has a
 * single fixed program. Each block is silenced and handed to core.renderBlock together with the
 * host play head and the rate stored by prepareToPlay, and its cost is added to the atomic
 * counters. The setting is saved as text built from core.buildState and restored through
 * StateText::parse and core.applyState. A 40 ms juce::Timer calls core.autoplayTick on the message
 * thread.
 */
#include "TesselQuillonProcessor.h"
#include "TesselQuillonEditor.h"
#include "StateText.h"

namespace
{
int64_t ticksToNanoseconds (int64_t ticks)
{
    // Goes through double, so the ticks-per-second unit cancels before scaling to nanoseconds.
    return (int64_t) ((double) ticks / (double) juce::Time::getHighResolutionTicksPerSecond() * 1.0e9);
}
} // namespace

TesselQuillonProcessor::TesselQuillonProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    startTimer (40);
}

TesselQuillonProcessor::~TesselQuillonProcessor()
{
    // The timer works on the core, so it stops before the core goes away.
    stopTimer();
}

const juce::String TesselQuillonProcessor::getName() const { return "CORVANE"; }

void TesselQuillonProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // Playback restarts on every prepare, so nothing carries over into the new sample rate.
    core.resetPlayback();
}

void TesselQuillonProcessor::releaseResources() {}

void TesselQuillonProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    // The audio output is always silence; only the MIDI buffer carries results.
    buffer.clear();

    const auto totalStart = juce::Time::getHighResolutionTicks();
    const auto engineStart = juce::Time::getHighResolutionTicks();
    core.renderBlock (midi, buffer.getNumSamples(), getPlayHead(), sampleRate);
    const auto end = juce::Time::getHighResolutionTicks();

    // These only accumulate here; dividing by blockCount or sampleCount gives the average cost.
    engineNs += ticksToNanoseconds (end - engineStart);
    totalNs += ticksToNanoseconds (end - totalStart);
    blockCount += 1;
    sampleCount += buffer.getNumSamples();
}

double TesselQuillonProcessor::getTailLengthSeconds() const { return 0.0; }
bool TesselQuillonProcessor::acceptsMidi() const { return true; }
bool TesselQuillonProcessor::producesMidi() const { return true; }

juce::AudioProcessorEditor* TesselQuillonProcessor::createEditor() { return new TesselQuillonEditor (*this); }

bool TesselQuillonProcessor::hasEditor() const { return true; }
int TesselQuillonProcessor::getNumPrograms() { return 1; }
int TesselQuillonProcessor::getCurrentProgram() { return 0; }
void TesselQuillonProcessor::setCurrentProgram (int) {}
// VST3 hosts and validators require every program to have a name.
const juce::String TesselQuillonProcessor::getProgramName (int) { return "Default"; }
void TesselQuillonProcessor::changeProgramName (int, const juce::String&) {}

void TesselQuillonProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto text = StateText::toText (core.buildState());
    destData.replaceAll (text.data(), text.size());
}

void TesselQuillonProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Empty or null data leaves the current setting as it is.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Saved text is outside input: the reader bounds nesting and refuses malformed text.
    juce::var parsed;
    // A parse failure or a non-object document leaves the current setting unchanged.
    if (StateText::parse (static_cast<const char*> (data), (size_t) sizeInBytes, parsed)
        && parsed.isObject())  // an array counts too, and carries no version
        core.applyState (parsed);
}

bool TesselQuillonProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

void TesselQuillonProcessor::timerCallback() { core.autoplayTick(); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TesselQuillonProcessor();
}
