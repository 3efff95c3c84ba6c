// The ELF section in which a Linux executable carries its version information block, in the
// standard VS_VERSIONINFO layout with UTF-16 strings, as a Windows executable's RT_VERSION
// resource holds it. make_version_info writes it, and the Linux layer's version service reads it.
#ifndef VOLMO_RESOURCES_VERSION_SECTION_H
#define VOLMO_RESOURCES_VERSION_SECTION_H

#define VOLMO_VERSION_SECTION ".vs_version_info"

#endif
