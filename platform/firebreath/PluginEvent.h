// Plugin events: what the browser bridge delivers to a plugin object (mouse input, window
// attach and detach), and the sources they come from.
#pragma once

namespace FB {

class PluginEvent {
public:
    virtual ~PluginEvent() = default;
};

class MouseDownEvent : public PluginEvent {};
class MouseUpEvent : public PluginEvent {};
class MouseMoveEvent : public PluginEvent {};
class AttachedEvent : public PluginEvent {};
class DetachedEvent : public PluginEvent {};

class PluginEventSource {
public:
    virtual ~PluginEventSource() = default;
};

// The window a plugin draws into; a plugin without a user interface never gets one.
class PluginWindow : public PluginEventSource {};

}  // namespace FB
