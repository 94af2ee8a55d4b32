#pragma once

#include <juce_core/juce_core.h>

/** Metadata that an imported kit carries into its info.json. */
namespace kitmetadata
{
/** The web page of a licence named in free text (GNU GPL, Creative Commons, CC0), or the
    address that the text itself gives on such a site; empty for any other licence. */
juce::String licenseUrl (const juce::String& licenseText);

/** A short name of a licence named in free text, for a line of text: "GPL-2.0",
    "CC BY-SA 3.0 US", "CC0 1.0"; any other licence as its text, cut short after a few words. */
juce::String licenseName (const juce::String& licenseText);

/** The first http or https address in the text, markup tags skipped; empty when there is none. */
juce::String firstWebAddress (const juce::String& text);

/** A kit identifier made of the name: lower-case letters, digits and single dashes. */
juce::String identifierFor (const juce::String& name);
} // namespace kitmetadata
