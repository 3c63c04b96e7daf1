/*
 * Gives the browser the plugin's fixed name, its MIME list and, per MIME type, a description. The
 * descriptions come from a map that getPluginDescription fills on its first call by splitting
 * MIME_DESCRIPTION_LIST; later calls skip the split.
 */
#include "plugin/PluginIdentity.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <vector>

const char* const PLUGIN_NAME = "Kestovan Orvek Plugin";
const char* const PLUGIN_DESCRIPTION = "Web plugin for Kestovan Orvek activity import";
const char* const FBCONTROL0_MIMETYPE = "application/x-kestovanorvekplugin";
const char* const MIME_DESCRIPTION_LIST =
    "application/x-kestovanorvekplugin::Web plugin for Kestovan Orvek activity import;";
const char* const UNKNOWN_DESCRIPTION = "Unknown Description";

std::map<std::string, std::string> mimeDescriptionMap;
bool mimeDescriptionMapInitialized = false;

void addMimeDescriptions(const std::string& list, std::map<std::string, std::string>& map) {
    std::vector<std::string> entries;
    boost::split(entries, list, boost::is_any_of(";"));  // empty pieces are kept, and add nothing
    for (const std::string& entry : entries) {
        std::vector<std::string> fields;
        boost::split(fields, entry, boost::is_any_of(":"));
        // MIME_DESCRIPTION_LIST's one entry splits into three fields (the type, an empty extension
        // list and the description), so it is entered. The empty piece after the closing ";"
        // splits into a single empty field and adds nothing.
        if (fields.size() > 2) map[fields[0]] = fields[2];
    }
}

void initMimeDescriptionMap() {
    // The flag is set only after the fill, so a throw inside it leaves the map to be filled again
    // on the next call.
    if (mimeDescriptionMapInitialized) return;
    addMimeDescriptions(MIME_DESCRIPTION_LIST, mimeDescriptionMap);
    mimeDescriptionMapInitialized = true;
}

std::string getPluginName(const std::string&) { return PLUGIN_NAME; }

std::string getPluginDescription(const std::string& mimetype) {
    try {
        initMimeDescriptionMap();
        // A type not in the map reads as an empty description (and is entered as such).
        return mimeDescriptionMap[mimetype];
    } catch (...) {
        return UNKNOWN_DESCRIPTION;
    }
}

bool pluginGuiEnabled() { return false; }

std::string getMimeDescriptionList() { return MIME_DESCRIPTION_LIST; }
