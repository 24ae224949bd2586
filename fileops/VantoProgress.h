// VantoProgress: where an engine tells its progress (the progress window's
// link, VantoStatusLink, or a test's record) and learns whether the user
// cancelled. The engines call it on their own thread only.
#pragma once

class VantoProgress {
public:
	virtual ~VantoProgress() = default;

	// Value 0, maximum 100, text empty, the label given.
	virtual void Reset(const char* label) = 0;
	virtual void MaxValue(float max, const char* text) = 0;
	virtual void SetText(const char* text) = 0;
	// One step: a copy reports each 65,536-byte block, the last with its true size.
	virtual void Update(float delta) = 0;
	// Hands over what is not shown yet; before a question and at the end.
	virtual void Flush() = 0;
	// True once "Cancel" was pressed: the engine stops after the current block.
	virtual bool Cancelled() = 0;
};
