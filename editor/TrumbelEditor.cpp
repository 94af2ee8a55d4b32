#include "editor/TrumbelEditor.h"

#include "editor/Orvo.h"
#include "kits/DrumVocabulary.h"
#include "processor/OutputBuses.h"
#include "processor/TrumbelProcessor.h"

namespace gm = drums::gm;

namespace
{
constexpr int designWidth = 1100;
constexpr int designHeight = 800;
constexpr float playVelocity = 110.0f / 127.0f;
constexpr int outputLine = 18; // what the output line adds to the cards and takes from the keyboard

/** The notes a channel's play button tries, in order. */
const std::vector<int>& representativeNotes (int channel)
{
    static const std::vector<int> notes[] = {
        { gm::kick },   { gm::snare }, { gm::hiHatClosed },
        { gm::tom1 },   { gm::tom2 },  { gm::floorTom },
        { gm::crash1 }, { gm::ride },  { gm::cowbell, gm::handclap, gm::tambourine, gm::sticks }
    };
    return notes[channel];
}

int channelNote (const drums::Kit& kit, int channel)
{
    for (const int note : representativeNotes (channel))
        if (kit.mappedNotes[static_cast<size_t> (note)])
            return note;
    for (int note = 0; note < 128; ++note)
        if (kit.mappedNotes[static_cast<size_t> (note)] && drums::channelForNote (note) == channel)
            return note;
    return -1;
}

const char* const viewTooltips[] = { "Stereobild wie im Bild: HiHat rechts, Floor Tom links",
                                     "Stereobild vom Hocker aus: HiHat links, Floor Tom rechts" };
} // namespace

TrumbelEditor::TrumbelEditor (TrumbelProcessor& owner)
    : AudioProcessorEditor (owner), processor (owner), stage (owner), keyboard (owner.keyboardState)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);
    content.addAndMakeVisible (stage);
    setupHeader();
    setupViewSwitch();
    setupInputMapMenu();
    for (int channel = 0; channel < 9; ++channel)
        setupStrip (channel);
    setupMaster();
    setupOutputs();
    content.addAndMakeVisible (keyboard);
    content.sendLookAndFeelChange();

    processor.kitChanged.addChangeListener (this);
    fillKitMenu();
    refreshKit();

    setResizable (true, true);
    setResizeLimits (825, 600, 2200, 1600);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
    setSize (designWidth, designHeight);
}

TrumbelEditor::~TrumbelEditor()
{
    processor.kitChanged.removeChangeListener (this);
    setLookAndFeel (nullptr);
}

void TrumbelEditor::setupHeader()
{
    content.title = juce::String (instrumentName (processor.outputLayout)).toUpperCase();
    const juce::URL website (TRUMBEL_MAKER_WEBSITE);
    headerLink.setURL (website);
    headerLink.setTooltip (website.getDomain());
    headerLink.setTitle ("Orvo Zuze Website");
    headerLink.setButtonText ({});
    content.addAndMakeVisible (headerLink);

    kitLabel.setText ("KIT", juce::dontSendNotification);
    kitLabel.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (kitLabel);
    kitBox.setTooltip ("Mitgelieferte Kits oder ein eigenes Kit im SFZ-Format");
    kitBox.onChange = [this] { kitPicked(); };
    content.addAndMakeVisible (kitBox);
}

void TrumbelEditor::setupViewSwitch()
{
    viewLabel.setText ("SICHT", juce::dontSendNotification);
    viewLabel.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (viewLabel);

    auto& view = *processor.parameters.getParameter ("view");
    viewAttachment = std::make_unique<juce::ParameterAttachment> (
        view,
        [this] (float value)
        {
            const int choice = juce::roundToInt (value);
            for (int i = 0; i < 2; ++i)
                viewButtons[static_cast<size_t> (i)].setToggleState (choice == i, juce::dontSendNotification);
        },
        nullptr);
    const auto texts = view.getAllValueStrings();
    for (int i = 0; i < 2; ++i)
    {
        auto& button = viewButtons[static_cast<size_t> (i)];
        button.setButtonText (texts[i]);
        button.setTooltip (viewTooltips[i]);
        button.setConnectedEdges (i == 0 ? juce::Button::ConnectedOnRight : juce::Button::ConnectedOnLeft);
        button.onClick = [this, i] { selectView (i); };
        content.addAndMakeVisible (button);
    }
    viewAttachment->sendInitialUpdate();

    infoLink.setFont (orvo::font (11.0f, 0), false, juce::Justification::centredRight);
    content.addAndMakeVisible (infoLink);
    for (auto* warning : { &opcodeWarning, &streamWarning })
    {
        warning->setColour (juce::Label::textColourId, orvo::sunYellow);
        warning->setJustificationType (juce::Justification::centredLeft);
        warning->setBorderSize ({});
        content.addChildComponent (*warning);
    }
    streamWatch.startTimer (500);
}

void TrumbelEditor::setupStrip (int channel)
{
    auto& strip = strips[static_cast<size_t> (channel)];
    const juce::String id = channelIds[channel];
    const juce::String name = drums::channelName (channel);

    strip.play.setButtonText (name);
    strip.play.setTooltip (name + " anspielen");
    strip.play.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    strip.play.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    strip.play.onClick = [this, channel] { playChannel (channel); };
    content.addAndMakeVisible (strip.play);

    strip.mute.setButtonText ("M");
    strip.mute.setTooltip ("Stumm");
    strip.mute.setClickingTogglesState (true);
    strip.mute.setColour (juce::TextButton::buttonOnColourId, orvo::sunOrange);
    content.addAndMakeVisible (strip.mute);
    strip.muteAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters,
                                                                                id + "_mute",
                                                                                strip.mute);

    setupKnob (strip.knobs[0], id + "_level", name + ": Pegel");
    setupKnob (strip.knobs[1], id + "_pan", name + ": Panorama");
    setupKnob (strip.knobs[2], id + "_tune", name + juce::String::fromUTF8 (": Stimmung in Halbtönen"));
}

void TrumbelEditor::setupMaster()
{
    masterLabel.setText ("Master", juce::dontSendNotification);
    masterLabel.setJustificationType (juce::Justification::centred);
    masterLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    content.addAndMakeVisible (masterLabel);
    setupKnob (masterKnobs[0],
               "human",
               juce::String::fromUTF8 (
                   "Humanize: kleine Schwankungen in Lautstärke und Stimmung, wie bei einem echten Drummer"));
    setupKnob (masterKnobs[1], "room", "Raumanteil");
    setupKnob (masterKnobs[2], "volume", "Ausgangspegel");
}

void TrumbelEditor::setupOutputs()
{
    for (int channel = 0; channel < drums::numChannels; ++channel)
        showOutput (strips[static_cast<size_t> (channel)].output, channel, "Ausgang ");
    showOutput (roomOutput, OutputBus::room, juce::String::fromUTF8 ("Raum → "));
}

/** Names the host's port numbers of the bus that carries the signal, if there is one: hosts
    list the ports by number or by the bus name, which the tooltip gives. */
void TrumbelEditor::showOutput (juce::Label& label, int signal, const juce::String& prefix)
{
    const auto& buses = instrumentBuses (processor.outputLayout);
    const auto bus = std::find_if (buses.begin(),
                                   buses.end(),
                                   [signal] (const OutputBus& b) { return b.signal == signal; });
    if (bus == buses.end())
        return;
    const int first = 2 * static_cast<int> (bus - buses.begin()) + 1;
    const auto ports = juce::String (first) + juce::String::fromUTF8 ("–") + juce::String (first + 1);
    label.setText (prefix + ports, juce::dontSendNotification);
    label.setTooltip (juce::String::fromUTF8 ("Eigener Stereo-Ausgang „") + bus->name
                      + juce::String::fromUTF8 ("“: Kanäle ") + ports);
    label.setJustificationType (juce::Justification::centred);
    label.setBorderSize ({});
    label.setColour (juce::Label::textColourId, orvo::cardText);
    content.addAndMakeVisible (label);
    ownOutputs = true;
}

void TrumbelEditor::setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& tooltip)
{
    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 14);
    slider.setTooltip (tooltip);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f,
                                juce::MathConstants<float>::pi * 2.75f,
                                true);
    slider.setColour (juce::Slider::textBoxTextColourId, orvo::cardHi);
    content.addAndMakeVisible (slider);
    if (processor.parameters.getParameter (parameterId) != nullptr)
        knob.attachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                    parameterId,
                                                                                    slider);
}

void TrumbelEditor::selectView (int view)
{
    // Also a click on the choice already made reaches the host as a gesture; the
    // attachment's own complete gesture drops a value that does not change.
    auto& parameter = *processor.parameters.getParameter ("view");
    viewAttachment->beginGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (view)));
    viewAttachment->endGesture();
}

void TrumbelEditor::playChannel (int channel)
{
    std::shared_ptr<const drums::Kit> kit;
    {
        const juce::ScopedLock lock (processor.stateLock);
        kit = processor.loadedKit;
    }
    if (kit == nullptr)
        return;
    if (const int note = channelNote (*kit, channel); note >= 0)
    {
        processor.keyboardState.noteOn (10, note, playVelocity);
        processor.keyboardState.noteOff (10, note, 0.0f);
    }
}

void TrumbelEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshKit();
    fillInputMapMenu(); // a restored state may have brought another map along
}

void TrumbelEditor::resized()
{
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / designWidth));

    headerLink.setBounds (18, 8, 330, 92);
    kitLabel.setBounds (598, 12, 58, 30);
    kitBox.setBounds (662, 12, 420, 30);
    mapLabel.setBounds (442, 48, 70, 26);
    mapBox.setBounds (518, 48, 240, 26);
    viewLabel.setBounds (778, 48, 58, 26);
    viewButtons[0].setBounds (842, 48, 120, 26);
    viewButtons[1].setBounds (962, 48, 120, 26);
    layoutInfoLine();
    stage.setBounds (16, 112, 1068, 400);
    const int line = ownOutputs ? outputLine : 0;
    layoutCards (line);
    keyboard.setBounds (16, 654 + line, 1068, 132 - line);
    keyboard.setKeyWidth (1068.0f / 46.0f);
}

/** The information line, with the warnings (streaming, then unsupported opcodes) just
    before its text where there are any; a long line leaves the warnings their room. */
void TrumbelEditor::layoutInfoLine()
{
    const juce::Rectangle<int> line (442, 80, 640, 20);
    constexpr int gap = 12;
    const auto textWidth = [] (const juce::Font& font, const juce::String& text)
    { return static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (font, text))); };
    std::vector<std::pair<juce::Label*, int>> warnings;
    int warningsWidth = 0;
    for (auto* warning : { &streamWarning, &opcodeWarning })
        if (warning->isVisible())
        {
            warnings.emplace_back (warning,
                                   textWidth (lookAndFeel.getLabelFont (*warning), warning->getText()));
            warningsWidth += warnings.back().second + gap;
        }
    if (warnings.empty())
    {
        infoLink.setBounds (line);
        return;
    }
    const int infoWidth = textWidth (orvo::font (11.0f, 0), infoLink.getButtonText()) + 2; // the link's inset
    int x = juce::jmax (line.getX(), line.getRight() - infoWidth - warningsWidth);
    for (const auto& [warning, width] : warnings)
    {
        warning->setBounds (x, line.getY(), width, line.getHeight());
        x += width + gap;
    }
    infoLink.setBounds (line.withLeft (x));
}

void TrumbelEditor::layoutCards (int outputLineHeight)
{
    const int cardHeight = 122 + outputLineHeight;
    for (int i = 0; i < 9; ++i)
    {
        const int x = juce::roundToInt (16.0f + static_cast<float> (i) * 106.8f);
        auto& strip = strips[static_cast<size_t> (i)];
        content.cards[static_cast<size_t> (i)] = { x + 3, 522, 101, cardHeight };
        strip.play.setBounds (x + 7, 529, 67, 20);
        strip.mute.setBounds (x + 76, 529, 22, 20);
        for (int k = 0; k < 3; ++k)
            strip.knobs[static_cast<size_t> (k)].slider.setBounds (x + 5 + 31 * k, 554, 35, 70);
        strip.output.setBounds (x + 5, 645, 97, 14);
    }
    content.cards[9] = { 980, 522, 101, cardHeight };
    masterLabel.setBounds (984, 529, 93, 20);
    for (int k = 0; k < 3; ++k)
        masterKnobs[static_cast<size_t> (k)].slider.setBounds (982 + 31 * k, 554, 35, 70);
    roomOutput.setBounds (982, 645, 97, 14);
}
