#pragma once

// Edits of the morph list: insert, delete, and change a morph's type (which links and unlinks
// morphs). Each is one undo step. EngineResult codes.

int InsertMorph(int index, int type);
int DeleteMorph(int index);
int SetMorphType(int index, int type);
