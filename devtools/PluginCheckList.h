#pragma once

#include "PluginCheckSession.h"

#include "PluginCheckComparison.h"

#include <functional>

/** The checks that every plug-in format must pass, as one table. */
namespace plugincheck
{
/** Runs every check and prints each one's result; returns the number that failed. */
int runChecks (CheckSession& session);

/** Runs one check, printing its result and its time; true when it passed. */
bool reportCheck (CheckSession& session, const char* name, const std::function<void (Problems&)>& check);

/** A new instance of the session's plug-in playing the kit; throws when there is none. */
std::unique_ptr<juce::AudioPluginInstance> instanceFor (CheckSession& session, const CheckKit& kit);

/** The bundle describes one instrument of that name, by the maker, in the format's category. */
void expectDescription (CheckSession& session, const juce::String& name, Problems& problems);

/** An LV2 bundle names the unit of each parameter's values as the interface shows them, and
    no preset without a name. */
void describesUnitsAndPresetsForLv2Hosts (CheckSession& session, Problems& problems);

/** A hosted instance shows the processor's parameters with their names, defaults and texts. */
void showsTheParameters (CheckSession& session, Problems& problems);
} // namespace plugincheck
