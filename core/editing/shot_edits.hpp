#pragma once
// Whole-text edits of shots: check a new shot name and find a free one, add a shot or an empty block, rename,
// duplicate, delete and reorder shots, and the fingerprint of a shot. Every edit takes the whole script text and
// returns the new text, or none when the shot it is asked about is not in the text; lines it does not touch come
// back exactly as they were, each with its own line end.

#include <optional>
#include <string>
#include <vector>

#include "core/language/model.hpp"

namespace fremo::ShotEdits {

// Why a name cannot be given to a shot, or none when it can. `existing` holds the names of the other shots.
std::optional<std::string> problem(const std::string& name, const std::vector<std::string>& existing);

// The name itself when it is free, else the name followed by "-2", "-3", ... whichever is free first.
std::string unusedName(const std::string& name, const std::vector<std::string>& existing);

// The text with a new shot, "shot NAME" and "capture window", at its end.
std::string adding(const std::string& shot, const std::string& text);

// The text with an empty block of that stage after the setup and the earlier blocks; unchanged when the text
// already has that block, and for stages that have no block.
std::string adding(Stage block, const std::string& text);

std::optional<std::string> renaming(const std::string& shot, const std::string& newName, const std::string& text);
std::optional<std::string> duplicating(const std::string& shot, const std::string& copyName, const std::string& text);
std::optional<std::string> deleting(const std::string& shot, const std::string& text);

// The text with its shots in the given order. Lines after a shot that belong to no shot (notes after its ending
// empty line, a block written after the shots) move with it. None when the names are not exactly the text's shot
// names, or when two shots of the text share a name.
std::optional<std::string> reordering(const std::vector<std::string>& shots, const std::string& text);

// The words of every line of the setup, of the blocks and of the shot, notes and blank lines left out: each line's
// words joined by single spaces, the lines joined by line feeds.
std::optional<std::string> fingerprint(const std::string& shot, const std::string& text);
// The fingerprints of several shots of one text, in their order, reading the text once.
std::vector<std::optional<std::string>> fingerprints(const std::vector<std::string>& shots, const std::string& text);

// A shot header line with a new name: the old line's indentation and note are kept, "shot" is written in lower case.
std::string header(const std::string& line, const std::string& name);

}  // namespace fremo::ShotEdits
