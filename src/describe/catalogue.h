#pragma once
// The two passes over Struct.txt. Both take the file's lines already lower-cased (ASCII only,
// as ReadDescriptionLines gives them) and the folders values are resolved against.
#include <string>
#include <vector>

#include "describe/folders.h"
#include "describe/records.h"

namespace eb {

// Header pass: every line, every header key ("title", "codec", "rolic", "helpwin", "background",
// "icon", "bgsounddef", "vertexmain", "minimize", "close"), later lines overriding earlier ones.
// Fills catalogue.header only.
void ParseInterfaceHeader(const std::vector<std::string>& lines, const RFolders& folders, RCatalogue& catalogue);

// Element pass: "button", "switchone", "switchgrp", "_html", "_findtxt", "_path", "_clip", "_text",
// "_image", "_popup", "_tree", "_splitter", "_screen". Uses catalogue.header's minimize and close
// buttons for the "_screen" copies, so run it after ParseInterfaceHeader. Appends to the lists.
void ParseInterfaceElements(const std::vector<std::string>& lines, const RFolders& folders, RCatalogue& catalogue);

// Both passes on a fresh catalogue.
RCatalogue ParseStruct(const std::vector<std::string>& lines, const RFolders& folders);

// A description file read through the content store (container first, then disk) into lines,
// each lower-cased (ASCII letters only). Throws EContentError when the file cannot be opened.
std::vector<std::string> ReadDescriptionLines(const std::string& path);

// The catalogue as JSON (UTF-8, strings converted from Windows-1251) for authors: header values,
// then per screen every record with every field, named by its description key where it has one.
std::string CatalogueToJson(const RCatalogue& catalogue);

}  // namespace eb
