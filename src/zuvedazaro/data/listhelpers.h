// Helpers over pointer lists, string lists and objects: freeing lists with the objects they
// hold (nested pointer lists at any depth), deep copies of object lists, resizing and copying
// string lists, duplicate removal, creation from a class reference, and class tests by
// reference or by name. Lists passed in remain the caller's unless a function frees them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

// Frees every item of List (index 0 up) as an object, a nested TList through FreeList(item,
// false); null items are skipped. Each object and list is freed once, however many indexes
// of List and of its nested lists hold it (a list holding itself is not freed from inside).
// Then clears List and, unless KeepList, frees it. A null List does nothing. An owning
// TObjectList does not free the items a second time. When freeing an item raises, the error
// passes through and the list keeps the items not yet freed (every reference to a freed one
// is taken out).
void FreeList(rtl::TList* List, bool KeepList);
// Frees the object of every item (index 0 up, nulls skipped), an object that several items
// hold once; clears List and, unless KeepList, frees it. When freeing raises, the freed
// objects are already detached from every item that held them.
void FreeList(rtl::TStrings* List, bool KeepList);
// A TList or TStringList through FreeList(Obj, false); any other object is freed.
void FreeAll(rtl::TObject* Obj);
// Sets every byte of Obj's instance after its class reference to 0, releasing nothing. Only
// for classes whose fields are plain numbers and pointers (no strings, containers or other
// members that own memory); a class declared without ZUV_CLASS is zeroed only as far as its
// nearest declared ancestor reaches.
void ZeroObject(rtl::TObject* Obj);

// Empties Dest (FreeList(Dest, true)), then appends a new object per item of Source: nested
// TLists are copied deeply, TPersistent items through Assign, other items as fresh objects of
// their class; a null item is copied as null. Errors of CreateObj and Assign pass through.
void CopyListData(rtl::TList* Source, rtl::TList* Dest);
// A new object of Class: components through their virtual constructor with no owner, any
// TStrings class as a TStringList, a class named "TMemoryStream" or "TList" (any ASCII case)
// as those, any other class through its parameterless constructor. That constructor runs
// (with the field initialisers): C++ cannot make an object without running one of its
// constructors, so an instance initialised by the root constructor alone does not exist here.
// A class without one raises Exception "Cannot create an instance of CLASSNAME".
std::unique_ptr<rtl::TObject> CreateObj(rtl::TClass Class);

// Deletes the last item while Count > N, then adds empty strings while Count < N. A list that
// refuses to grow (sorted, ignoring duplicates) raises EStringListError "Operation not allowed
// on sorted list" instead of looping for ever.
void SetListLength(rtl::TStrings* List, int32_t N);
void SetListLength(rtl::TStringList* List, int32_t N);
// SetListLength(Dest, Source.Count), then Dest's string I = Source's string I. Objects are not
// copied; Dest's objects at the kept indexes stay. A sorted Dest raises its sorted-list error.
void CopyStrList(rtl::TStrings* Source, rtl::TStrings* Dest);
void CopyStrList(rtl::TStringList* Source, rtl::TStringList* Dest);
// Appends Source's items to Dest in order; passing one list twice doubles it.
void UnionList(rtl::TList* Dest, rtl::TList* Source);

// Adds S unless List.IndexOf(S) finds it (the list's own comparison decides).
void AddStr(rtl::TStrings* List, const rtl::AnsiString& S);
// Deletes the first item found by IndexOf(S), if any.
void DeleteStr(rtl::TStrings* List, const rtl::AnsiString& S);
// Deletes every item whose string equals (byte for byte) that of an earlier item; the rest
// keep their order and objects. Through List's DeleteMarked: linear for TStringList and
// TValueStringList, with the change events of one Delete per removed item.
void dupIgnore(rtl::TStrings* List);

// True when Class or one of its parents has Ancestor's class name (ignoring ASCII case), so
// same-named classes from different modules match. False when either is null.
bool IsInheritsFrom(rtl::TClass Class, rtl::TClass Ancestor);
// False for a null Obj; else IsInheritsFrom(Obj's class, Ancestor).
bool IsInheritsFrom(const rtl::TObject* Obj, rtl::TClass Ancestor);
// True when Obj's own class name is one of Names (ignoring ASCII case). False for null.
bool ClassNameIn(const rtl::TObject* Obj, const std::vector<rtl::AnsiString>& Names);
// True when Obj is an instance of one of Classes or of a descendant. False for null.
bool ObjInClass(const rtl::TObject* Obj, const std::vector<rtl::TClass>& Classes);
// False while Component is loading or being designed (and for null), true otherwise.
bool IsRunning(const rtl::TComponent* Component);

}  // namespace zuv::kelfunction
