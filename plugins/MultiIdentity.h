// Trumbel Multi is the same instrument under an identity of its own, so that hosts keep
// both apart: its wrapper units read this before anything else, and these names replace
// Trumbel's in JUCE's description macros. The plug-in code gives its VST3 class ID.
#pragma once

#undef JucePlugin_Name
#define JucePlugin_Name "Trumbel Multi"
#undef JucePlugin_Desc
#define JucePlugin_Desc "Trumbel Multi"
#undef JucePlugin_PluginCode
#define JucePlugin_PluginCode 0x54726d4d
