#pragma once

// Engine start-up; called once before any other engine function. Always 0.
int InitEngine();

// Engine shut-down; called once at program exit.
void ShutdownEngine();

// The image library's output-message handler: the message replaces LastEngineMessage.
void StoreFreeImageMessage(int format, const char* message);
