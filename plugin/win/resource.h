// Resource numbers and identifiers of the module's Windows resources. These files are what a
// Windows build compiles into the module; the Linux build does not use them.
#pragma once

#define IDS_PROJNAME 100  // string: the project name
#define IDR_APPID 101     // registry script: the module's application identifier
#define IDR_CONTROL 103   // registry script: the control, its MIME type and the plugin path

// The identifiers the registrar fills into the scripts (%APPID%, %LIBID%) and the control's class.
#define KESTOVANORVEKPLUGIN_APPID "{A6FA479C-3CE5-4FC0-90B4-A7AB74C5BCFD}"
#define KESTOVANORVEKPLUGIN_LIBID "{65B6C474-82D8-4261-ACE7-3BD6B388A535}"
#define FBCONTROL0_CLSID "{668C52C1-71E8-4799-B4BA-E67B0FACDC18}"
#define FBCONTROL0_MIMETYPE "application/x-kestovanorvekplugin"
