// Access to the document of a frame (renderer process only).

#ifndef CEF_INCLUDE_CEF_DOM_H_
#define CEF_INCLUDE_CEF_DOM_H_

#include <map>

#include "include/cef_base.h"

// The two forward declarations are needed because the document and node interfaces each return the
// other.
class CefDOMDocument;
class CefDOMNode;

class CefDOMDocument : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefDOMNode> GetDocument() = 0;
  virtual CefRefPtr<CefDOMNode> GetBody() = 0;
  virtual CefRefPtr<CefDOMNode> GetHead() = 0;
  virtual CefString GetTitle() = 0;
  virtual CefRefPtr<CefDOMNode> GetElementById(const CefString& id) = 0;
  virtual CefRefPtr<CefDOMNode> GetFocusedNode() = 0;
  virtual CefString GetBaseURL() = 0;
};

class CefDOMNode : public virtual CefBaseRefCounted {
 public:
  // Maps each attribute name to its value. GetElementAttributes fills it.
  typedef std::map<CefString, CefString> AttributeMap;

  virtual bool IsText() = 0;
  virtual bool IsElement() = 0;
  virtual bool IsEditable() = 0;
  virtual bool IsFormControlElement() = 0;
  virtual bool IsSame(CefRefPtr<CefDOMNode> that) = 0;
  virtual CefString GetName() = 0;
  virtual CefString GetValue() = 0;
  virtual bool SetValue(const CefString& value) = 0;
  virtual CefString GetAsMarkup() = 0;
  // Lets a node reach the document it belongs to, the reverse direction of the document's node
  // getters.
  virtual CefRefPtr<CefDOMDocument> GetDocument() = 0;
  virtual CefRefPtr<CefDOMNode> GetParent() = 0;
  virtual CefString GetElementTagName() = 0;
  virtual bool HasElementAttribute(const CefString& attrName) = 0;
  virtual CefString GetElementAttribute(const CefString& attrName) = 0;
  virtual void GetElementAttributes(AttributeMap& attrMap) = 0;
  virtual CefString GetElementInnerText() = 0;
};

#endif  // CEF_INCLUDE_CEF_DOM_H_
