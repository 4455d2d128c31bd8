/*
 * Words a failed call for the user, choosing between the service's own message and a fixed
 * description looked up by status code.
 */
#include "CommandErrorText.h"

#include <grpcpp/support/status_code_enum.h>

#include <array>

namespace {

QString statusDescription(int code)
{
    // Indexed by gRPC status code.
    static const std::array<const char *, 17> descriptions = {
        "操作已完成",
        "操作已取消",
        "守护进程报告了未知错误",
        "请求的内容无效",
        "守护进程响应超时, 请稍后重试",
        "请求的对象不存在",
        "对象已存在",
        "没有执行此操作的权限",
        "守护进程繁忙, 请稍后重试",
        "当前状态下无法执行此操作",
        "操作被中断, 请重试",
        "请求的值超出范围",
        "守护进程不支持此操作, 请更新启动器",
        "守护进程内部错误",
        "未连接到守护进程, 请稍后重试",
        "数据丢失或损坏",
        "身份验证失败, 请重新登录",
    };
    if (code >= 0 && static_cast<std::size_t>(code) < descriptions.size())
        return QString::fromUtf8(descriptions[static_cast<std::size_t>(code)]);
    // Reached for codes outside 0 to 16, which have no entry in the table.
    return QStringLiteral("未知错误");
}

} // namespace

CommandErrorText CommandErrorText::of(const RpcError &error)
{
    // An UNKNOWN status without a message falls through to the table, so the title is not left
    // empty.
    if (error.code() == grpc::StatusCode::UNKNOWN && !error.message().isEmpty())
        return { error.message(), QString() };
    const QString detail = error.message().isEmpty()
        ? QStringLiteral("(%1)").arg(error.codeName())
        : QStringLiteral("%1 (%2)").arg(error.message(), error.codeName());
    return { statusDescription(error.code()), detail };
}

RpcError notConnectedError()
{
    // With no message, the alert shows the table's entry 14 as its title and just the code name in
    // brackets as its detail.
    return RpcError(grpc::StatusCode::UNAVAILABLE, QString());
}
