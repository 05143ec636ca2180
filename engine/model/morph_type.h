#pragma once

enum MorphType : int {
    MorphTypeMorph = 0,
    MorphTypeLinked = 1,  // continues the previous morph from its end picture
    MorphTypeWarp = 2,
    MorphTypeComposite = 3,
};
