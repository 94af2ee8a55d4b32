#pragma once

#include "editor/DrumKeyboard.h"
#include "editor/OrvoLookAndFeel.h"
#include "stage/DrumStage.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TrumbelProcessor;

/** The editor window: a fixed design of 1100 × 800 scaled to the window, with the header,
    the kit menu and view switch, the drum stage, nine channel cards and the master card,
    and the drum keyboard. Every control is bound to its parameter. In Trumbel Multi the
    title carries the instrument's name and the cards grow a line naming each channel's and
    the room's own output, so the host's routing can be matched at a glance.

    Where it lives: the controls, their layout and the view switch in TrumbelEditor.cpp;
    the kit menu, the own kit's chooser and the information line in KitMenu.cpp; the
    streaming's warning in StreamWarning.cpp; the painting of the header and cards (Content) in
   EditorContent.cpp. */
class TrumbelEditor : public juce::AudioProcessorEditor, public juce::ChangeListener
{
public:
    /** The design surface: paints everything that is not a control. */
    class Content : public juce::Component
    {
    public:
        /** A text that the cards paint, in the box it is centred in. */
        struct PaintedText
        {
            juce::String text;
            juce::Rectangle<float> box;
        };

        Content();
        void paint (juce::Graphics& g) override;
        /** The column labels under the knobs of every laid-out card. */
        std::vector<PaintedText> columnLabels() const;

        std::unique_ptr<juce::Drawable> badge;
        std::array<juce::Rectangle<int>, 10> cards; // nine channel cards, then the master card
        juce::String title = "TRUMBEL"; // the instrument's name under the maker's

    private:
        void paintHeader (juce::Graphics& g) const;
        void paintCards (juce::Graphics& g) const;
        bool isLaidOut (int card) const;
    };

    struct Knob
    {
        juce::Slider slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    /** The controls of one mixer channel. */
    struct Strip
    {
        juce::TextButton play;
        juce::TextButton mute;
        std::array<Knob, 3> knobs; // level, pan, tune
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;
        juce::Label output; // the channel's own output, where the instrument has one
    };

    explicit TrumbelEditor (TrumbelProcessor& owner);
    ~TrumbelEditor() override;

    void resized() override;
    void paint (juce::Graphics&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& tooltip);

    // The kit menu (KitMenu.cpp).
    void fillKitMenu();
    void refreshKit();
    void chooseOwnKit();
    /** The change handler of the kit menu. */
    void kitPicked();
    /** The chooser's completion: the chosen file, empty after a cancel. */
    void ownKitChosen (const juce::File& file);

    // The input map menu (InputMapMenu.cpp).
    void fillInputMapMenu();
    /** The change handler of the input map menu. */
    void inputMapPicked();

    /** Plays the channel's representative note of the loaded kit, if it has one. */
    void playChannel (int channel);
    /** Sets the parameter "view" to the choice as one complete gesture. */
    void selectView (int view);

    /** Shows the streaming's underruns and unreadable files where there are any
        (StreamWarning.cpp); polled while the editor is open. */
    void showStreamWarning();

    TrumbelProcessor& processor;
    OrvoLookAndFeel lookAndFeel;
    Content content;
    juce::TooltipWindow tooltips{ this, 600 };
    juce::HyperlinkButton headerLink;
    DrumStage stage;
    DrumKeyboard keyboard;
    juce::Label kitLabel;
    juce::Label viewLabel;
    juce::ComboBox kitBox;
    std::array<juce::TextButton, 2> viewButtons;
    std::unique_ptr<juce::ParameterAttachment> viewAttachment;
    juce::HyperlinkButton infoLink;
    juce::Label opcodeWarning; // an own kit's opcodes that do not play, where it has any
    juce::Label streamWarning; // streamed samples that came too late or not at all, once any did
    juce::Label mapLabel;
    juce::ComboBox mapBox;
    std::unique_ptr<juce::FileChooser> chooser;
    std::array<Strip, 9> strips;
    juce::Label masterLabel;
    std::array<Knob, 3> masterKnobs;
    juce::Label roomOutput; // the room's own output, where the instrument has one
    juce::TimedCallback streamWatch{ [this] { showStreamWarning(); } };

private:
    void setupHeader();
    void setupViewSwitch();
    void setupInputMapMenu();
    void setupStrip (int channel);
    void setupMaster();
    void setupOutputs();
    void showOutput (juce::Label& label, int signal, const juce::String& prefix);
    void layoutCards (int outputLineHeight);
    void showKitInfo (const drums::Kit& kit);
    void showOpcodeWarning (const drums::Kit* kit);
    void layoutInfoLine();
    void dimStrips (const drums::Kit* kit);

    bool ownOutputs = false; // the cards carry a line naming each channel's output
};
