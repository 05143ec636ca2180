/*
 * Fake engine for timeline tests that keeps a table of morph types and timeline columns and
 * records each edit call as a text line in calls. AddMorph builds the columns of one morph, and
 * InsertMorph and DeleteMorph change the table the way the real engine does. The column queries,
 * layout and text getters then read that table back. SetMorphType and the key-frame calls are only
 * recorded, and LoadPicture only logs to loads, so a test checks those through the logs rather
 * than through the table.
 */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app/timeline/timeline_rules.h"
#include "ui/bridge/fake_engine_api.h"

// An engine with a timeline table: morphs of given types, each with its columns, and morphs
// appended as the real engine does (a linked morph has no start picture column).
class TimelineFakeEngine : public FakeEngineApi {
public:
    std::vector<ColumnInfo> columns;
    // When nonzero, InsertMorph returns this code and leaves the table unchanged.
    int insertResult = 0;
    int showFrames = 0;
    int showKeys = 0;

    // The layout starts open.
    TimelineFakeEngine() { layoutOpen = 1; }

    // Appends the columns of one new morph: a side-0 picture column unless type is 1, then a frame
    // column, then a side-1 picture column unless type is 3. So type 0 gives three columns and
    // type 1 gives two.
    void AddMorph(int type) {
        const int morph = static_cast<int>(morphTypes.size());
        morphTypes.push_back(type);
        if (type != 1) columns.push_back({morph, 0, -1, -1});
        columns.push_back({morph, -1, -1, 1});
        if (type != 3) columns.push_back({morph, 1, -1, -1});
    }

    int GetTimelineColumnCount() override { return static_cast<int>(columns.size()); }
    int GetTimelineColumn(int column, int* morph, int* picture, int* location,
                          int* frame) override {
        // An index out of range returns 2 and leaves the outputs unwritten.
        if (column < 0 || column >= GetTimelineColumnCount()) return 2;
        const ColumnInfo& c = columns[static_cast<size_t>(column)];
        *morph = c.morph;
        *picture = c.picture;
        *location = c.location;
        *frame = c.frame;
        return 0;
    }
    // Ignores the two middle arguments, and left and width need room for one entry per morph. Each
    // morph's left is its first column times cellWidth, and its width is its column count times
    // cellWidth. Example: types 0 then 1 with cellWidth 10 give left {0, 30}, width {30, 20} and
    // total 50.
    void LayoutTimelineColumns(int cellWidth, int, int, int* totalWidth, int* left,
                               int* width) override {
        for (size_t m = 0; m < morphTypes.size(); ++m) {
            left[m] = -1;
            width[m] = 0;
        }
        for (size_t j = 0; j < columns.size(); ++j) {
            const size_t m = static_cast<size_t>(columns[j].morph);
            if (left[m] < 0) left[m] = static_cast<int>(j) * cellWidth;
            width[m] += cellWidth;
        }
        *totalWidth = static_cast<int>(columns.size()) * cellWidth;
    }
    int GetMorphName(int morph, char* buffer, int* size) override {
        return CopyText("Morph " + std::to_string(morph + 1), buffer, size);
    }
    int GetTimelineColumnLabel(int column, char* buffer, int* size) override {
        return CopyText("C" + std::to_string(column), buffer, size);
    }
    int GetShowMorphFrames() override { return showFrames; }
    int GetShowKeyFrames() override { return showKeys; }
    void SetShowMorphFrames(int flag) override { showFrames = flag; }
    void SetShowKeyFrames(int flag) override { showKeys = flag; }
    // Only an append (index equal to the morph count) changes the table; other indexes are logged
    // and then ignored. With type -1 the new morph is type 1 after a type 0 or 1 morph, and type 0
    // otherwise, including on an empty table.
    int InsertMorph(int index, int type) override {
        calls.push_back("InsertMorph " + std::to_string(index) + " " + std::to_string(type));
        if (insertResult != 0) return insertResult;
        if (index == GetMorphCount()) {
            const int last = index > 0 ? morphTypes.back() : -1;
            AddMorph(type >= 0 ? type : (last == 0 || last == 1 ? 1 : 0));
        }
        return 0;
    }
    int SetMorphType(int index, int type) override {
        calls.push_back("SetMorphType " + std::to_string(index) + " " + std::to_string(type));
        return 0;
    }
    // Drops the morph's columns and moves later morphs' column indexes down by one. Index must be
    // a valid morph.
    int DeleteMorph(int index) override {
        calls.push_back("DeleteMorph " + std::to_string(index));
        std::vector<ColumnInfo> kept;
        for (ColumnInfo c : columns) {
            if (c.morph == index) continue;
            if (c.morph > index) --c.morph;
            kept.push_back(c);
        }
        columns = kept;
        morphTypes.erase(morphTypes.begin() + index);
        return 0;
    }
    int CreateKeyFrameAtFrame(int morph, int side, int frame) override {
        calls.push_back("CreateKeyFrameAtFrame " + Three(morph, side, frame));
        return 0;
    }
    int DeleteKeyFrame(int morph, int side, int location) override {
        calls.push_back("DeleteKeyFrame " + Three(morph, side, location));
        return 0;
    }
    void EndEdit() override { calls.push_back("EndEdit"); }
    std::vector<std::string> loads;
    int LoadPicture(int morph, int side, const char* path, std::string* message) override {
        message->clear();
        loads.push_back(std::to_string(morph) + "," + std::to_string(side) + " " + path);
        return 0;
    }

    // Two-step size protocol: a null or short buffer returns 3 with *size set to the length plus
    // the terminator. For example, "Morph 1" needs 8.
    static int CopyText(const std::string& text, char* buffer, int* size) {
        const int needed = static_cast<int>(text.size()) + 1;
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return 3;
        }
        std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
        *size = needed;
        return 0;
    }
    static std::string Three(int a, int b, int c) {
        return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    }
};
