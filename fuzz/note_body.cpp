// The stored note body: any text reads, and what it reads as writes back to itself.
#include "fuzz_support.h"
#include "notes/domain/note_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::text(data, size);
    const notes::NoteBody body = notes::NoteBody::parse(input);
    const std::string stored = body.toJsonString();
    const notes::NoteBody again = notes::NoteBody::parse(stored);
    fuzz::require(again.toJsonString() == stored);
    fuzz::require(body.doneItems() <= body.totalItems());
    (void)body.preview(1);
    (void)body.preview();
    (void)body.searchable();
    const auto [title, rest] = notes::splitNoteText(input);
    fuzz::require(notes::joinNoteText(title, rest).size() <= input.size() + 1);
    return 0;
}
