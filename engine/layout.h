#pragma once

// The open layout: output settings, control block and the ordered morphs.
class Layout {};
