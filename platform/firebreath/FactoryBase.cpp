/*
 * Default factory behaviour: empty global hooks, and identity queries forwarded to the module's
 * free functions.
 */
#include "platform/firebreath/FactoryBase.h"

namespace FB {

FactoryBase::~FactoryBase() = default;

void FactoryBase::globalPluginInitialize() {}

void FactoryBase::globalPluginDeinitialize() {}

// The :: prefix calls the global function rather than recursing into this member.
std::string FactoryBase::getPluginName(const std::string& mimetype) { return ::getPluginName(mimetype); }

std::string FactoryBase::getPluginDescription(const std::string& mimetype) { return ::getPluginDescription(mimetype); }

bool FactoryBase::pluginGuiEnabled() { return ::pluginGuiEnabled(); }

std::string FactoryBase::getMimeDescriptionList() { return ::getMimeDescriptionList(); }

}  // namespace FB
