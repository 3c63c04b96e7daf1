// The plugin's identity as the browsers read it: name, MIME type and description, fixed when the
// module is built. getPluginName, getPluginDescription, pluginGuiEnabled and getMimeDescriptionList
// themselves are declared with the factory base, which answers through them.
#pragma once

#include "platform/firebreath/FactoryBase.h"

#include <map>
#include <string>

extern const char* const PLUGIN_NAME;
extern const char* const PLUGIN_DESCRIPTION;
// The one MIME type, also the ActiveX control's.
extern const char* const FBCONTROL0_MIMETYPE;
// Entries closed by ";", fields separated by ":": MIME type, extension list, description.
extern const char* const MIME_DESCRIPTION_LIST;
// The description when the lookup itself fails.
extern const char* const UNKNOWN_DESCRIPTION;

// MIME type to description, filled from MIME_DESCRIPTION_LIST on the first description asked for.
extern std::map<std::string, std::string> mimeDescriptionMap;
extern bool mimeDescriptionMapInitialized;
void initMimeDescriptionMap();

// Enters each entry of a MIME list that has a description (more than two fields) into the map,
// a later entry of a type replacing an earlier one; entries of two fields or fewer add nothing.
void addMimeDescriptions(const std::string& list, std::map<std::string, std::string>& map);
