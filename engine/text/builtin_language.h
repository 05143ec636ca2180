#pragma once

// The built-in English language file (res/english.txt), compiled into the engine, for
// LoadLanguageText when the user has chosen no language file of their own.
const char* BuiltInLanguageText();
