// Unit GDIPDrawer: a drawer holding the GDI+ objects for one platform canvas (graphics on its
// device context, a default pen, brush and string format) and two pools that create each font
// family and each font once and hand out the same object afterwards. A pool stores objects
// with a condition (key) and finds them by a linear search from the oldest entry.
//
// Conditions compare only with conditions of their own kind (another kind never matches).
// A font keeps its family's face alive on its own, so the drawer may free the family pool
// before the font pool.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/gdiplus/gdiplus.h"
#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::GDIPDrawer {

using rtl::WideString;

class TCondition : public rtl::TObject {
  ZUV_CLASS(TCondition, rtl::TObject)

 public:
  // Abstract here: raises EAbstractError.
  virtual bool SameCondition(const TCondition* Other) const;
};

class TStrCondition : public TCondition {
  ZUV_CLASS(TStrCondition, TCondition)

 public:
  explicit TStrCondition(WideString Name) : Name(std::move(Name)) {}
  // Names equal in the ANSI code page by SameText (ASCII letters folded only).
  bool SameCondition(const TCondition* Other) const override;
  WideString Name;
  // Name in the ANSI code page, converted again only when Name changed.
  const rtl::AnsiString& AnsiName() const;

 private:
  mutable WideString converted_;
  mutable rtl::AnsiString ansi_;
  mutable bool has_ansi_ = false;
};

class TFontCondition : public TCondition {
  ZUV_CLASS(TFontCondition, TCondition)

 public:
  bool SameCondition(const TCondition* Other) const override;
  WideString Name;
  int32_t Size = 0;
  int32_t Style = 0;
  const rtl::AnsiString& AnsiName() const;

 private:
  mutable WideString converted_;
  mutable rtl::AnsiString ansi_;
  mutable bool has_ansi_ = false;
};

// One pool entry: owns its object and condition (frees the object, then the condition).
class TPoolData {
 public:
  template <class T>
  TPoolData(std::unique_ptr<T> Obj, std::unique_ptr<TCondition> Condition)
      : object_(Obj.release()), free_([](void* P) { delete static_cast<T*>(P); }),
        condition_(std::move(Condition)) {}
  TPoolData(const TPoolData&) = delete;
  TPoolData& operator=(const TPoolData&) = delete;
  ~TPoolData();
  void* Object() const noexcept { return object_; }
  const TCondition* Condition() const noexcept { return condition_.get(); }

 private:
  void* object_;
  void (*free_)(void*);
  std::unique_ptr<TCondition> condition_;
};

class TObjectPool {
 public:
  TObjectPool() = default;
  TObjectPool(const TObjectPool&) = delete;
  TObjectPool& operator=(const TObjectPool&) = delete;
  virtual ~TObjectPool() = default;

  template <class T>
  T* AddToPool(std::unique_ptr<T> Obj, std::unique_ptr<TCondition> Condition) {
    T* raw = Obj.get();
    entries_.push_back(std::make_unique<TPoolData>(std::move(Obj), std::move(Condition)));
    return raw;
  }
  // The object of the oldest entry whose condition matches, or null.
  void* FindObject(const TCondition* Condition) const;
  size_t Count() const noexcept { return entries_.size(); }

 private:
  std::vector<std::unique_ptr<TPoolData>> entries_;
};

class TFontFamilyPool : public TObjectPool {
 public:
  gdiplus::TGPFontFamily* Family(const WideString& Name);
};

class TGDIPDrawer;

class TFontPool : public TObjectPool {
 public:
  explicit TFontPool(TGDIPDrawer* Drawer) noexcept : drawer_(Drawer) {}
  // Em size Size in pixels, Style as the wrapper's style bits; the family from the drawer's
  // family pool.
  gdiplus::TGPFont* Font(const WideString& Name, int32_t Size, int32_t Style);

 private:
  TGDIPDrawer* drawer_;
};

class TGDIPDrawer {
 public:
  // Stores the canvas (not owned); creates nothing else.
  explicit TGDIPDrawer(vcl::TCanvas* Canvas) noexcept : canvas_(Canvas) {}
  TGDIPDrawer(const TGDIPDrawer&) = delete;
  TGDIPDrawer& operator=(const TGDIPDrawer&) = delete;
  // Frees the brush, the pen, the graphics, the family pool, the font pool and the string
  // format, in that order.
  virtual ~TGDIPDrawer();

  // Replaces the graphics by one on the canvas's current handle (stored as the drawer's).
  void InitGraphic();
  // The stored handle; the canvas's, taken once, while none is stored (later changes of the
  // canvas's handle are seen only through InitGraphic).
  win::HDC GetDC();
  gdiplus::TGPPen* GetGPPen();
  gdiplus::TGPSolidBrush* GetGPBrush();
  gdiplus::TGPStringFormat* GetGPFormat();
  TFontFamilyPool* GetFamPool();
  TFontPool* GetFontPool();

  vcl::TCanvas* Canvas() const noexcept { return canvas_; }
  // Null until the first InitGraphic.
  gdiplus::TGPGraphics* Graphics() const noexcept { return graphics_.get(); }

 private:
  vcl::TCanvas* canvas_;
  std::unique_ptr<gdiplus::TGPGraphics> graphics_;
  std::unique_ptr<gdiplus::TGPPen> pen_;
  std::unique_ptr<gdiplus::TGPSolidBrush> brush_;
  std::unique_ptr<TFontFamilyPool> fam_pool_;
  std::unique_ptr<TFontPool> font_pool_;
  std::unique_ptr<gdiplus::TGPStringFormat> format_;
  win::HDC dc_ = 0;
};

// The class reference of the drawer's virtual constructor: creates a drawer of a descendant.
using TGDIPDrawerClass = std::unique_ptr<TGDIPDrawer> (*)(vcl::TCanvas* Canvas);
template <class T>
std::unique_ptr<TGDIPDrawer> CreateDrawer(vcl::TCanvas* Canvas) {
  return std::make_unique<T>(Canvas);
}

}  // namespace zuv::GDIPDrawer
